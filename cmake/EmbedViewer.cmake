# Writes OUT, a C++ file that holds the viewer's page, gamehost/cli/viewer/viewer.html, as the
# string gamehost::ViewerTemplate: the page stays a file that can be read and edited as a page.
function(addon_embed_viewer page out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(READ ${page} text)
  if(text MATCHES "\\)page\"")
    message(FATAL_ERROR "${page}: holds the raw string's end, )page\"")
  endif()
  set(body "// Generated from ${page}; do not edit.\nnamespace gamehost {\n\nextern const char ViewerTemplate[];\nconst char ViewerTemplate[] = R\"page(${text})page\";\n\n}  // namespace gamehost\n")
  # Written only when it changed, so that an unchanged page compiles nothing again.
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL body)
    file(WRITE ${out} "${body}")
  endif()
endfunction()
