# Tests of mission7's opponent: its routines and the host world they play in, and the tick.
set(MISSION7_DIR ${CMAKE_CURRENT_SOURCE_DIR}/..)

# The routines compiled into a host together with the catalogue and the state, so that a test
# can call each routine and set up exactly the state it reads. The host functions they call are
# this executable's own.
add_executable(mission7_ai_tests ai_host_test.cpp ai_routines_test.cpp
  ${MISSION7_DIR}/catalogue.cpp ${MISSION7_DIR}/mission_state.cpp ${MISSION7_DIR}/ai_routines.cpp)
addon_host_executable(mission7_ai_tests)
target_include_directories(mission7_ai_tests PRIVATE ${MISSION7_DIR})
target_link_libraries(mission7_ai_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(mission7_ai_tests TEST_PREFIX mission7. DISCOVERY_TIMEOUT 30)

# The real module file, loaded by the platform loader into this host and played tick by tick.
addon_module_test(mission7_tick_tests PREFIX mission7 SOURCES tick_test.cpp tick_games_test.cpp
  MODULES mission7 COUNT_ALLOCATIONS)
target_compile_definitions(mission7_tick_tests PRIVATE
  MISSION7_SCENARIOS="${CMAKE_SOURCE_DIR}/scenarios/mission7"
  NM_TOOL="${CMAKE_NM}")
