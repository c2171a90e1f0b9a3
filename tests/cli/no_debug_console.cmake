# A release executable carries none of the debug console's or menu's texts (their code is not
# compiled in). cmake -DBAYLINE=path/to/bayline -P no_debug_console.cmake
foreach(text "Unknown command: " "hideitems: " "Show MediationDebugger" "savedata delete")
  file(STRINGS ${BAYLINE} hits REGEX "${text}")
  if(hits)
    message(FATAL_ERROR "the release executable holds the debug text \"${text}\"")
  endif()
endforeach()
message("no debug console text in ${BAYLINE}")
