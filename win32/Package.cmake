# `cmake --build <build> --target package` makes mission-addon-win32.zip in the build folder,
# laid out like the game's folder: the mission modules, Player.exe and the install note. Unzipped
# into the game's folder, every file lands where the game looks for it. These files are the
# component "game", left out of a plain `cmake --install`, which installs the kit (cmake/Kit.cmake).
get_property(package_modules GLOBAL PROPERTY ADDON_MODULES)
# A module's import library is of no use in the game: nobody links against a module.
install(TARGETS ${package_modules}
  RUNTIME DESTINATION . COMPONENT game EXCLUDE_FROM_ALL
  ARCHIVE DESTINATION import-libraries EXCLUDE_FROM_ALL)
if(TARGET Player)
  install(TARGETS Player RUNTIME DESTINATION . COMPONENT game EXCLUDE_FROM_ALL)
endif()

# Notepad of the game's Windows wants CRLF, and a byte-order mark to read the text as UTF-8.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/INSTALL.txt note)
string(ASCII 239 187 191 bom)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/INSTALL.txt CONTENT "${bom}${note}" @ONLY
  NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/INSTALL.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/INSTALL.txt DESTINATION . COMPONENT game EXCLUDE_FROM_ALL)

# Beside the zip, mission-addon-setup.exe (win32/installer): CPack stages the same files and runs
# makensis on our own script. The install note is the zip's; the setup's pages say it all.
set(setup_targets ${package_modules})
if(TARGET Player)
  list(APPEND setup_targets Player)
endif()
set(setup_files "")
foreach(target IN LISTS setup_targets)
  string(APPEND setup_files "  !insertmacro \${MACRO} \"$<TARGET_FILE_NAME:${target}>\"\n")
endforeach()
set(CPACK_ADDON_SETUP_LIST ${CMAKE_CURRENT_BINARY_DIR}/setup-files.nsh)
file(GENERATE OUTPUT ${CPACK_ADDON_SETUP_LIST} CONTENT
  "; The game files, made by the configure step (win32/Package.cmake).\n!macro ADDON_FOR_EACH_FILE MACRO\n${setup_files}!macroend\n")
set(CPACK_ADDON_SETUP_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/installer/setup.nsi)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/installer)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/installer/PerGenerator.cmake)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME mission-addon)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_FILE_NAME mission-addon-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};game;/")
# The game gets no debug information; the files in dist/ keep theirs for the tests.
set(CPACK_STRIP_FILES ON)
include(CPack)
