# The files an installation keeps beside the programs: copied into the program folder by every build, but never
# over a file that is already there, since the program and the operator change them.
add_custom_target(kv_program_files ALL
                  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/resources/install
                          -DPROGRAM_DIR=${KV_PROGRAM_DIR}/ -P ${CMAKE_SOURCE_DIR}/cmake/CopyProgramFiles.cmake
                  COMMENT "Laying out the installation's files in the program folder")
