# Configuring the project with a GCC older than 13 stops at once and points to clang. Skipped
# (the output says SKIP) where there is no such GCC.
#   cmake -DSOURCE=project/dir -DWORK=scratch/dir -P gcc_refused.cmake
find_program(gxx NAMES g++)
if(gxx)
  execute_process(COMMAND ${gxx} -dumpfullversion OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT gxx OR version VERSION_GREATER_EQUAL 13)
  message(STATUS "SKIP: no GCC older than 13 here")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=${gxx}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(rc EQUAL 0)
  message(FATAL_ERROR "configuring with GCC ${version} succeeded")
endif()
if(NOT err MATCHES "GCC ${version} is not supported" OR NOT err MATCHES "cmake --preset release")
  message(FATAL_ERROR "configuring with GCC ${version} failed without pointing to clang:\n${err}")
endif()
message(STATUS "GCC ${version} refused")
