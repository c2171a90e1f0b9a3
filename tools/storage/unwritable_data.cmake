# Runs the game headless where nothing can be saved and checks that the run fails with one line
# saying why, and that what was in the way is left as it was.
#   cmake -DBAYLINE=path/to/bayline -DWORK=scratch/dir -P unwritable_data.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} none)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/record-is-a-folder/bl-user-prod)
file(WRITE ${WORK}/record-is-a-folder/bl-user-prod/keep "the player's own file")
file(WRITE ${WORK}/folder-is-a-file "not a folder")

foreach(case folder-is-a-file folder-is-a-file/under record-is-a-folder)
  execute_process(COMMAND ${BAYLINE} --headless --frames 60 --data-dir ${WORK}/${case}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${case}: the run succeeded though nothing could be saved")
  endif()
  string(REGEX MATCHALL "bayline: progress was not saved: [^\n]+" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${case}: expected one reason line on stderr, got:\n${err}")
  endif()
  message(STATUS "${case}: exit ${rc}, ${lines}")
endforeach()

file(READ ${WORK}/folder-is-a-file text)
file(READ ${WORK}/record-is-a-folder/bl-user-prod/keep kept)
if(NOT text STREQUAL "not a folder" OR NOT kept STREQUAL "the player's own file")
  message(FATAL_ERROR "a file in the way was changed")
endif()
