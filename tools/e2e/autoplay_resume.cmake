# Two short runs on one data folder: the second starts where the first stopped. Each run clears
# one level and exits at once, so this catches a clear that never reached the player record.
#   cmake -DBAYLINE=path/to/bayline -DWORK=scratch/dir -P autoplay_resume.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} error)
file(REMOVE_RECURSE ${WORK})
foreach(run 1 2)
  execute_process(COMMAND ${BAYLINE} --headless --data-dir ${WORK}/data --seed 1 --autoplay 1
                          --events ${WORK}/events-${run}.jsonl
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "autoplay run ${run} failed (${rc})")
  endif()
endforeach()
file(STRINGS ${WORK}/events-2.jsonl starts REGEX "\"event\":\"level_start\"")
list(LENGTH starts count)
if(count LESS 1)
  message(FATAL_ERROR "the second run started no level")
endif()
list(GET starts 0 first)
if(NOT first MATCHES "\"level\":\"Level_002\"")
  message(FATAL_ERROR "the second run started with ${first}, expected Level_002")
endif()
message(STATUS "the second run went on with Level_002")
