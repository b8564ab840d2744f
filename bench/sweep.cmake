# gamehost sweep: 1,000 games across its jobs, and its cost a game against gamehost run's.
if(NOT ADDON_BENCH OR WIN32 OR NOT TARGET mission7)
  return()
endif()
add_executable(sweep_bench ${CMAKE_CURRENT_LIST_DIR}/sweep_bench.cpp)
addon_host_executable(sweep_bench)
target_link_libraries(sweep_bench PRIVATE benchmark::benchmark)
target_compile_definitions(sweep_bench PRIVATE GAMEHOST_EXE="$<TARGET_FILE:gamehost>"
  MISSION7_MODULE="$<TARGET_FILE:mission7>"
  MISSION7_DEFAULT="${PROJECT_SOURCE_DIR}/scenarios/mission7/default.toml")
add_dependencies(sweep_bench gamehost mission7)
