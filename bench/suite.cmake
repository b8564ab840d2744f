# gamehost test over 200 scenarios with one job and with every core, and the cost of a process
# of its own per scenario.
if(TARGET gamehost)
  add_executable(gamehost_suite_bench ${CMAKE_CURRENT_LIST_DIR}/suite_bench.cpp)
  addon_host_executable(gamehost_suite_bench)
  target_link_libraries(gamehost_suite_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(gamehost_suite_bench PRIVATE
    GAMEHOST_EXE="$<TARGET_FILE:gamehost>" DIST_DIR="${DIST_DIR}"
    SCENARIOS_DIR="${PROJECT_SOURCE_DIR}/scenarios")
  add_dependencies(gamehost_suite_bench gamehost clash1 clash5 clash6 mission7)
endif()
