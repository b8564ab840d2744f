# Player's core: codec and roster file.
if(NOT ADDON_BENCH OR NOT TARGET player_core)
  return()
endif()
add_executable(player_bench ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp)
target_link_libraries(player_bench PRIVATE player_core benchmark::benchmark)
target_compile_definitions(player_bench PRIVATE
  PLAYER_DEMO_GLYPH_FILE="${CMAKE_SOURCE_DIR}/player/data/gtc.dat")
