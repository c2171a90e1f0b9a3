# Runs the executable with ARGS ("|" between arguments) in a fresh data folder and passes when it
# exits 0 and its log holds every line of EXPECT ("|" between them), in that order.
#   cmake -DBAYLINE=path/to/bayline -DWORK=dir "-DARGS=--headless|--frames|60" "-DEXPECT=a|b" -P expect_log.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${BAYLINE} ${args} --data-dir ${WORK}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err WORKING_DIRECTORY ${WORK})
set(log "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc} for ${ARGS}:\n${log}")
endif()
string(REPLACE "|" ";" expected "${EXPECT}")
set(rest "${log}")
foreach(line ${expected})
  string(FIND "${rest}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no \"${line}\" (after the lines before it) in the log of ${ARGS}:\n${log}")
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
message(STATUS "logged: ${EXPECT}")
