# The kit for writing a mission module outside the project. `cmake --install <build> --prefix P`
# lays it out in P, and the kit_package target makes an archive of the same files:
#   include/mission-addon/    host_api.h, host_*.h, module_frame.h: the interface
#   share/mission-addon/      module_frame.cpp (the load hook), module.def (the Windows exports),
#                             toolchain-mingw-i686.cmake, examples/hello
#   lib/cmake/MissionAddon/   the CMake package: find_package(MissionAddon), addon_module() and
#                             addon_module_contract_test()
#   lib/mission-addon/win32/  gamehost.exe's import library and its .def (Windows build only)
#   bin/                      gamehost, or gamehost.exe in the Windows build
# Both builds install the same interface and package, so one prefix can take both.
include(CMakePackageConfigHelpers)
include(HostFunctions)
addon_host_api_version(ADDON_KIT_VERSION)

set(KIT_INCLUDE include/mission-addon)
set(KIT_SHARE share/mission-addon)
set(KIT_CMAKE lib/cmake/MissionAddon)
set(KIT_WIN32 lib/mission-addon/win32)
set(KIT_BIN bin)

file(GLOB kit_headers CONFIGURE_DEPENDS ${ADDON_MODULE_INCLUDE_DIR}/host_*.h)
install(FILES ${kit_headers} ${ADDON_MODULE_INCLUDE_DIR}/module_frame.h
  DESTINATION ${KIT_INCLUDE} COMPONENT kit)
install(FILES ${ADDON_MODULE_FRAME} ${ADDON_MODULE_DEF}
              ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake
  DESTINATION ${KIT_SHARE} COMPONENT kit)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/hello DESTINATION ${KIT_SHARE}/examples
  COMPONENT kit)

set(kit_config ${CMAKE_BINARY_DIR}/kit)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MissionAddonConfig.cmake.in
  ${kit_config}/MissionAddonConfig.cmake
  INSTALL_DESTINATION ${KIT_CMAKE}
  PATH_VARS KIT_INCLUDE KIT_SHARE KIT_WIN32 KIT_BIN)
# One package serves the Linux and the 32-bit Windows build alike.
write_basic_package_version_file(${kit_config}/MissionAddonConfigVersion.cmake
  VERSION ${ADDON_KIT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${kit_config}/MissionAddonConfig.cmake ${kit_config}/MissionAddonConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/AddonModule.cmake
              ${CMAKE_CURRENT_LIST_DIR}/AddonModuleTest.cmake
              ${CMAKE_CURRENT_LIST_DIR}/AddonModuleWindows.cmake
              ${CMAKE_CURRENT_LIST_DIR}/HostFunctions.cmake
  DESTINATION ${KIT_CMAKE} COMPONENT kit)

install(TARGETS gamehost RUNTIME DESTINATION ${KIT_BIN} COMPONENT kit)
if(WIN32)
  install(FILES ${ADDON_HOST_IMPORT_LIB} ${ADDON_HOST_DEF} DESTINATION ${KIT_WIN32} COMPONENT kit)
endif()

# The archive: the kit component alone, whatever else the build installs.
if(WIN32)
  set(kit_system win32)
  set(kit_generator ZIP)
else()
  set(kit_system linux)
  set(kit_generator TGZ)
endif()
set(KIT_PACKAGE_CONFIG ${kit_config}/CPackKitConfig.cmake)
file(CONFIGURE OUTPUT ${KIT_PACKAGE_CONFIG} CONTENT [=[
set(CPACK_GENERATOR "@kit_generator@")
set(CPACK_PACKAGE_NAME "mission-addon-kit")
set(CPACK_PACKAGE_VERSION "@ADDON_KIT_VERSION@")
set(CPACK_PACKAGE_DESCRIPTION "Kit for writing a mission module: interface, CMake package, gamehost")
set(CPACK_PACKAGE_FILE_NAME "mission-addon-kit-@ADDON_KIT_VERSION@-@kit_system@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;kit;/")
set(CPACK_PACKAGE_DIRECTORY "@CMAKE_BINARY_DIR@")
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
]=] @ONLY)
add_custom_target(kit_package
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${KIT_PACKAGE_CONFIG}
  COMMENT "Kit archive mission-addon-kit-${ADDON_KIT_VERSION}-${kit_system} in ${CMAKE_BINARY_DIR}"
  VERBATIM)
# What the archive installs is built first, whatever else the build has not built yet.
add_dependencies(kit_package gamehost)
if(TARGET gamehost_imports)
  add_dependencies(kit_package gamehost_imports)
endif()
