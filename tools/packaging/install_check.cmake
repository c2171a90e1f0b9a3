# Installs the build into a scratch prefix and plays 60 frames headless from another folder: the
# game must find the installed assets, not the source tree's. Then an asset folder with nothing in
# it must be refused, by flag and by variable.
#   cmake -DBUILD=build/release -DWORK=scratch/dir -P install_check.cmake
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{BAYLINE_LOG} info)
unset(ENV{BAYLINE_ASSETS})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere ${WORK}/empty)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f bin/bayline share/bayline/assets/Fonts/fontmap.json share/applications/bayline.desktop
          share/icons/hicolor/256x256/apps/bayline.png)
  if(NOT EXISTS ${WORK}/prefix/${f})
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()

set(game ${WORK}/prefix/bin/bayline)
execute_process(COMMAND ${game} --headless --frames 60 --data-dir ${WORK}/data
                WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}):\n${err}")
endif()
if(NOT err MATCHES "assets from ${WORK}/prefix/share/bayline/assets")
  message(FATAL_ERROR "the installed game did not play from its installed assets:\n${err}")
endif()

execute_process(COMMAND ${game} --headless --frames 1 --data-dir ${WORK}/data --assets ${WORK}/empty
                WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no game assets in ${WORK}/empty")
  message(FATAL_ERROR "--assets on an empty folder: exit ${rc}\n${err}")
endif()
set(ENV{BAYLINE_ASSETS} ${WORK}/empty)
execute_process(COMMAND ${game} --headless --frames 1 --data-dir ${WORK}/data
                WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no game assets in ${WORK}/empty")
  message(FATAL_ERROR "BAYLINE_ASSETS on an empty folder: exit ${rc}\n${err}")
endif()
message(STATUS "installed game played from ${WORK}/prefix")
