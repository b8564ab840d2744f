# Player.exe's cold start under wine beside a minimal Win32 window (both from the win32 preset).
# The benchmark itself is a Linux program: it runs Xvfb and wine and watches the X screen.
if(NOT ADDON_BENCH OR NOT TARGET player_core OR WIN32)
  return()
endif()
find_package(X11 REQUIRED)
set(ADDON_WIN32_BUILD ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH
    "The win32 preset's build folder, whose Player.exe the start-up benchmark runs under wine")
add_executable(player_win32_startup_bench ${CMAKE_CURRENT_LIST_DIR}/player_win32_startup_bench.cpp)
target_link_libraries(player_win32_startup_bench PRIVATE player_core benchmark::benchmark X11::X11)
target_compile_definitions(player_win32_startup_bench PRIVATE
  PLAYER_WIN32_BUILD="${ADDON_WIN32_BUILD}"
  PLAYER_DEMO_GLYPH_FILE="${CMAKE_SOURCE_DIR}/player/data/gtc.dat")
