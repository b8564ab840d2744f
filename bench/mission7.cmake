# mission7 against a null host, and the stand-in host playing it.
if(NOT ADDON_BENCH OR WIN32 OR NOT TARGET mission7)
  return()
endif()

# One tick of the real module file against a null host: an executable that defines the module's
# 58 host functions as no-ops and exports them, so that the loader binds the module to them; it
# does not link the stand-in host.
add_executable(mission7_null_host_bench ${CMAKE_CURRENT_LIST_DIR}/mission7_null_host_bench.cpp)
set_target_properties(mission7_null_host_bench PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(mission7_null_host_bench PRIVATE host_api benchmark::benchmark
  ${CMAKE_DL_LIBS})
target_compile_definitions(mission7_null_host_bench PRIVATE MODULE_FILE="$<TARGET_FILE:mission7>")
add_dependencies(mission7_null_host_bench mission7)

# The stand-in host playing the default game, and a tick against the number of units.
add_executable(mission7_game_bench ${CMAKE_CURRENT_LIST_DIR}/mission7_game_bench.cpp)
addon_host_executable(mission7_game_bench)
target_link_libraries(mission7_game_bench PRIVATE benchmark::benchmark)
target_compile_definitions(mission7_game_bench PRIVATE MISSION7_MODULE="$<TARGET_FILE:mission7>")
add_dependencies(mission7_game_bench mission7)
