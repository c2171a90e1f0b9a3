# Runs headless autoplay twice from fresh data folders and checks that both event logs are
# identical and hold LEVELS level_clear events.
#   cmake -DBAYLINE=path/to/bayline -DWORK=scratch/dir -DLEVELS=45 -P autoplay_determinism.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} error)
foreach(run 1 2)
  file(REMOVE_RECURSE ${WORK}/data-${run})
  execute_process(COMMAND ${BAYLINE} --headless --data-dir ${WORK}/data-${run} --seed 1 --autoplay ${LEVELS}
                          --events ${WORK}/events-${run}.jsonl
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "autoplay run ${run} failed (${rc})")
  endif()
endforeach()
file(READ ${WORK}/events-1.jsonl first)
file(READ ${WORK}/events-2.jsonl second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the two event logs differ")
endif()
string(REGEX MATCHALL "\"event\":\"level_clear\"" clears "${first}")
list(LENGTH clears count)
if(NOT count EQUAL LEVELS)
  message(FATAL_ERROR "${count} level_clear events, expected ${LEVELS}")
endif()
message(STATUS "${count} levels cleared, identical logs")
