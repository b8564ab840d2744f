# The page that replays a run: what --viewer adds to it.
if(NOT ADDON_BENCH OR WIN32 OR NOT TARGET clash5 OR NOT TARGET mission7)
  return()
endif()
add_executable(viewer_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cpp)
addon_host_executable(viewer_bench)
target_link_libraries(viewer_bench PRIVATE benchmark::benchmark)
target_compile_definitions(viewer_bench PRIVATE CLASH5_MODULE="$<TARGET_FILE:clash5>"
                                                MISSION7_MODULE="$<TARGET_FILE:mission7>")
add_dependencies(viewer_bench clash5 mission7)
# The first frame in headless Chromium, where it is installed (scripts/install-deps adds it).
find_program(VIEWER_BENCH_CHROMIUM chromium)
if(NOT VIEWER_BENCH_CHROMIUM)
  set(VIEWER_BENCH_CHROMIUM "")
endif()
target_compile_definitions(viewer_bench PRIVATE CHROMIUM="${VIEWER_BENCH_CHROMIUM}")
