# Fails when a game or engine folder includes a header of a folder above it in the layer order
# (LAYERS, lowest first), or a file inside an engine module instead of the module's face header.
# With a strict order a cycle between folders cannot form either.
# cmake -DROOT=<source dir> "-DLAYERS=engine;sdk;...;app" -P check_includes.cmake
set(rank 0)
foreach(layer ${LAYERS})
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

set(faults 0)
foreach(layer ${LAYERS})
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" target "${line}")
      if(NOT DEFINED rank_${target})
        continue()
      endif()
      # Above the engine a file includes an engine module by its face (engine/render.h), never
      # the files inside the module.
      if(target STREQUAL "engine" AND NOT layer STREQUAL "engine" AND line MATCHES "\"engine/[a-z_]+/")
        file(RELATIVE_PATH rel ${ROOT} ${source})
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
        message("${rel}: includes ${header}; include its module's face header instead")
        math(EXPR faults "${faults} + 1")
        continue()
      endif()
      if(rank_${target} GREATER rank_${layer})
        file(RELATIVE_PATH rel ${ROOT} ${source})
        message("${rel}: includes ${target}/, which sits above ${layer}/")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) point up the layer order (docs/architecture.md)")
endif()
message("layers: every include points down (${LAYERS})")
