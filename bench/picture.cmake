# The course of a game drawn and tabled: what --picture and --timeline add to a run.
if(NOT ADDON_BENCH OR WIN32 OR NOT TARGET clash5 OR NOT TARGET mission7)
  return()
endif()
add_executable(picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp)
addon_host_executable(picture_bench)
target_link_libraries(picture_bench PRIVATE benchmark::benchmark)
target_compile_definitions(picture_bench PRIVATE CLASH5_MODULE="$<TARGET_FILE:clash5>"
                                                 MISSION7_MODULE="$<TARGET_FILE:mission7>")
add_dependencies(picture_bench clash5 mission7)
