# Header-only libraries of the build machine (toml++, CLI11), seen by the cross compiler through
# a folder of links, so that nothing else of /usr/include leaks into a Windows build of the host.
set(ADDON_WIN32_INCLUDE ${CMAKE_BINARY_DIR}/win32-include)
file(MAKE_DIRECTORY ${ADDON_WIN32_INCLUDE})
foreach(dir toml++ CLI)
  if(NOT IS_DIRECTORY /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libtomlplusplus-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${ADDON_WIN32_INCLUDE}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${ADDON_WIN32_INCLUDE})
