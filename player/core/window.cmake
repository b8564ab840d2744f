# The roster window's behaviour, free of any toolkit; every front end links it.
add_library(player_window STATIC ${CMAKE_CURRENT_LIST_DIR}/window_controller.cpp)
target_include_directories(player_window PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(player_window PUBLIC player_core)
target_compile_options(player_window PRIVATE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wconversion -Wno-sign-conversion>)

if(ADDON_TESTS)
  add_executable(player_window_tests ${CMAKE_CURRENT_LIST_DIR}/tests/window_controller_test.cpp)
  target_link_libraries(player_window_tests PRIVATE player_window GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(player_window_tests TEST_PREFIX player_window.)
endif()
