# The battle modules and the stand-in host that plays them.
if(NOT ADDON_BENCH OR WIN32)
  return()
endif()

# One tick of each battle module against a null host. Each is an executable of its own that
# defines the battles' host functions as no-ops and exports them, so that the loader binds the
# real module file to them; none links the stand-in host. null_battle_host.cpp is compiled into
# each, so that the host functions get the executable's own code generation.
# clash5 and clash6 play the rules unchanged and share one source; clash1 counts ships too.
function(addon_battle_bench battle source)
  if(NOT TARGET ${battle})
    return()
  endif()
  add_executable(battles_${battle}_bench ${CMAKE_CURRENT_LIST_DIR}/${source}
                                         ${CMAKE_CURRENT_LIST_DIR}/null_battle_host.cpp)
  set_target_properties(battles_${battle}_bench PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(battles_${battle}_bench PRIVATE host_api benchmark::benchmark
    ${CMAKE_DL_LIBS})
  target_compile_definitions(battles_${battle}_bench PRIVATE
    MODULE_FILE="$<TARGET_FILE:${battle}>" ${ARGN})
  add_dependencies(battles_${battle}_bench ${battle})
endfunction()
addon_battle_bench(clash5 battles_rules_bench.cpp BATTLE="Clash5" MID_BATTLE_TIME=10000)
addon_battle_bench(clash6 battles_rules_bench.cpp BATTLE="Clash6" MID_BATTLE_TIME=1000)
addon_battle_bench(clash1 battles_clash1_bench.cpp)

# The stand-in host playing clash5: the whole default battle, and a tick against the number of
# units.
if(TARGET clash5)
  add_executable(gamehost_bench ${CMAKE_CURRENT_LIST_DIR}/gamehost_bench.cpp)
  addon_host_executable(gamehost_bench)
  target_link_libraries(gamehost_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(gamehost_bench PRIVATE CLASH5_MODULE="$<TARGET_FILE:clash5>")
  add_dependencies(gamehost_bench clash5)
endif()

# The author's test bench on the default battles: crash guard, --compare, --check-saves.
if(TARGET clash5 AND TARGET clash1)
  add_executable(gamehost_author_bench ${CMAKE_CURRENT_LIST_DIR}/author_bench.cpp)
  addon_host_executable(gamehost_author_bench)
  target_link_libraries(gamehost_author_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(gamehost_author_bench PRIVATE
    CLASH5_MODULE="$<TARGET_FILE:clash5>" CLASH1_MODULE="$<TARGET_FILE:clash1>")
  add_dependencies(gamehost_author_bench clash5 clash1)
endif()
