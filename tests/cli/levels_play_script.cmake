# `bayline levels play FILE --headless --script S --events E`: the script drives the template
# and the event log records it (here: Level_001 drawn and cleared by the script's finger).
#   cmake -DBAYLINE=path/to/bayline -DWORK=dir -DLEVEL=Level_001.json -DSCRIPT=s.jsonl -P levels_play_script.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} error)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BAYLINE} levels play ${LEVEL} --headless --frames 300 --seed 1 --script ${SCRIPT}
                        --events ${WORK}/events.jsonl
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "levels play failed (${rc})")
endif()
file(READ ${WORK}/events.jsonl log)
foreach(expected "\"event\":\"level_start\",\"index\":0,\"level\":\"Level_001\""
                 "\"event\":\"line_finished\",\"level\":\"Level_001\",\"car\":0"
                 "\"event\":\"level_clear\",\"index\":0,\"level\":\"Level_001\"")
  string(FIND "${log}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no ${expected} in the event log:\n${log}")
  endif()
endforeach()
message(STATUS "the script cleared Level_001 and the log shows it")
