# Plays the first LEVELS levels of a bundle in the game itself (headless autoplay from a fresh
# data folder) and checks that every one was cleared, in the bundle's order: the level_clear
# events name entries 0 … LEVELS-1 and their templates.
#   cmake -DBAYLINE=path/to/bayline -DWORK=scratch/dir -DBUNDLE_FILE=LevelBundle_55C.json -DLEVELS=30 -P autoplay_first_levels.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} error)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${BAYLINE} --headless --data-dir ${WORK}/data --seed 3 --autoplay ${LEVELS}
                        --events ${WORK}/events.jsonl
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "autoplay of ${LEVELS} levels failed (${rc})")
endif()
file(READ ${BUNDLE_FILE} bundle)
file(STRINGS ${WORK}/events.jsonl clears REGEX "\"event\":\"level_clear\"")
list(LENGTH clears count)
if(NOT count EQUAL LEVELS)
  message(FATAL_ERROR "${count} level_clear events, expected ${LEVELS}")
endif()
set(i 0)
foreach(line IN LISTS clears)
  string(JSON entry GET "${bundle}" _levelNames ${i})
  string(REGEX REPLACE "\\..*$" "" template "${entry}")
  string(JSON index GET "${line}" index)
  string(JSON level GET "${line}" level)
  if(NOT index EQUAL i OR NOT level STREQUAL template)
    message(FATAL_ERROR "clear ${i} was entry ${index} (${level}); the bundle's entry ${i} is ${entry}")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
message(STATUS "the first ${LEVELS} levels cleared in order")
