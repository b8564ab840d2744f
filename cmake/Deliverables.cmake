# Puts a deliverable into ${DIST_DIR}, the folder laid out like the game's.
function(addon_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${DIST_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${DIST_DIR})
endfunction()
