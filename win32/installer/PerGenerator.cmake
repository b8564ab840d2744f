# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): the setup's own file name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME mission-addon-setup)
endif()
