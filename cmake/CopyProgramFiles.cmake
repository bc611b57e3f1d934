# cmake -DSOURCE_DIR=<resources/install> -DPROGRAM_DIR=<program folder with trailing '/'> -P CopyProgramFiles.cmake
file(MAKE_DIRECTORY ${PROGRAM_DIR})
# The platform import downloads the photographs into "pic"; the program does not make the folder itself.
file(MAKE_DIRECTORY ${PROGRAM_DIR}pic)

# The main configuration file names the updater by its full path in this program folder.
if(NOT EXISTS ${PROGRAM_DIR}Quorbel.ini)
  file(READ ${SOURCE_DIR}/Quorbel.ini.in text)
  string(REPLACE "@KV_PROGRAM_FOLDER@" "${PROGRAM_DIR}" text "${text}")
  file(WRITE ${PROGRAM_DIR}Quorbel.ini "${text}")
endif()

if(NOT EXISTS ${PROGRAM_DIR}Controler.ini)
  file(COPY ${SOURCE_DIR}/Controler.ini DESTINATION ${PROGRAM_DIR})
endif()

# It holds the platform password: readable by its user only.
if(NOT EXISTS ${PROGRAM_DIR}Station.ini)
  file(COPY ${SOURCE_DIR}/Station.ini DESTINATION ${PROGRAM_DIR} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
