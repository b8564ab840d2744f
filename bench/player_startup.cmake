# Cold start of Player to its window shown, beside a minimal Qt Widgets program, on one Xvfb
# server; and Player's commands on a full roster. Included from player/app, where Player is.
find_package(X11 REQUIRED)
find_package(benchmark REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(player_startup_minimal ${CMAKE_CURRENT_LIST_DIR}/player_startup_minimal.cpp)
target_link_libraries(player_startup_minimal PRIVATE Qt6::Widgets)
# Player's design fonts, header-only: the yardstick links nothing of Player.
target_include_directories(player_startup_minimal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/player/core)

add_executable(player_startup_bench ${CMAKE_CURRENT_LIST_DIR}/player_startup_bench.cpp)
target_link_libraries(player_startup_bench PRIVATE player_frm Qt6::Test benchmark::benchmark X11::X11)
target_compile_definitions(player_startup_bench PRIVATE
  PLAYER_EXE="$<TARGET_FILE:Player>"
  MINIMAL_EXE="$<TARGET_FILE:player_startup_minimal>"
  PLAYER_DEMO_GLYPH_FILE="${PROJECT_SOURCE_DIR}/player/data/gtc.dat")
add_dependencies(player_startup_bench Player player_startup_minimal)
