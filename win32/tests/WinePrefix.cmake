# Makes the build's wine prefix (once; later runs find it ready) and proves that wine starts a
# 32-bit program in it. On failure, one line says what to install.
#
#   cmake -DWINE_RUN=<build>/wine-run -P WinePrefix.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${WINE_RUN} wineboot.exe --init
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wine cannot start 32-bit Windows programs (${result}): "
                      "install wine and wine32:i386 (scripts/install-deps)")
endif()
