# cmake -DSOURCE_DIR=<resources/install> -DPROGRAM_DIR=<program folder with trailing '/'> -P CopyProgramFiles.cmake
file(MAKE_DIRECTORY ${PROGRAM_DIR})
# The platform import downloads the photographs into "pic"; the program does not make the folder itself.
file(MAKE_DIRECTORY ${PROGRAM_DIR}pic)

# The main configuration file names the updater from the program folder, so that the folder moves as a whole.
foreach(name Quorbel.ini Controler.ini)
  if(NOT EXISTS ${PROGRAM_DIR}${name})
    file(COPY ${SOURCE_DIR}/${name} DESTINATION ${PROGRAM_DIR})
  endif()
endforeach()

# It holds the platform password: readable by its user only.
if(NOT EXISTS ${PROGRAM_DIR}Station.ini)
  file(COPY ${SOURCE_DIR}/Station.ini DESTINATION ${PROGRAM_DIR} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
