# Goes through mission-addon-setup.exe's pages under wine on a virtual display, driven by
# setup_driver.exe from a script of steps (setup-steps/CASE.steps), takes screenshots where the
# script has markers, and checks that the setup installed into the fixture game folder.
#
#   cmake -DRUNNER=<run_under_wine.sh> -DWINE=<wine> -DDRIVER=<setup_driver.exe> -DSETUP=<setup>
#         -DSTAGED=<folder of the files it packs> -DGAME_EXE=<small exe> -DGLYPHS=<gtc.dat>
#         -DOLD_MODULE=<some other dll>
#         -DWORK=<dir> -DCASE=<chinese|english> -DSHOTS=<marker=png,...> -P SetupPages.cmake
# chinese: the setup lies in a game folder with a Chinese name (and a clash5.dll not ours), on a
# Chinese system.
# english: the setup lies outside, the folder typed lacks gamehost.exe, on an English system.
# uninstall: installed silently into a folder with a Chinese name; the uninstaller, after a file
# changed, names it and leaves it (on a Chinese system).
# held: the driver holds the folder's clash5.dll (not ours) while the setup installs, then lets go.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" SHOTS "${SHOTS}")
file(REMOVE_RECURSE ${WORK})
# What must be installed at the end.
set(ours clash1.dll clash5.dll clash6.dll mission7.dll Player.exe)
if(CASE STREQUAL "uninstall")
  set(ours "")
endif()
if(CASE MATCHES "chinese|uninstall")
  set(game "${WORK}/游戏 文件夹")
  set(language zh_CN.UTF-8)
  file(MAKE_DIRECTORY "${game}" ${WORK}/locale)
  file(COPY_FILE ${GAME_EXE} "${game}/gamehost.exe")
  file(COPY_FILE ${SETUP} "${game}/mission-addon-setup.exe")
  # A file of the same name as one of ours, which the finish page says where it went.
  file(COPY_FILE ${GAME_EXE} "${game}/clash5.dll")
  set(setup "${game}/mission-addon-setup.exe")
  execute_process(COMMAND localedef -i zh_CN -f UTF-8 ${WORK}/locale/zh_CN.UTF-8
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "localedef cannot make zh_CN.UTF-8 (install locales): ${out}")
  endif()
elseif(CASE STREQUAL "held")
  set(game "${WORK}/game")
  set(language C.UTF-8)
  file(MAKE_DIRECTORY "${game}")
  file(COPY_FILE ${GAME_EXE} "${game}/gamehost.exe")
  file(COPY_FILE ${OLD_MODULE} "${game}/clash5.dll")
  file(COPY_FILE ${SETUP} "${game}/mission-addon-setup.exe")
  set(setup "${game}/mission-addon-setup.exe")
else()
  set(game "${WORK}/game")
  set(language C.UTF-8)
  file(MAKE_DIRECTORY "${game}")
  set(setup ${SETUP})
endif()
file(COPY_FILE ${GLYPHS} "${game}/gtc.dat")
string(REPLACE "/" "\\" windows_game "Z:${game}")
string(REPLACE "/" "\\" windows_setup "Z:${setup}")
file(READ ${CMAKE_CURRENT_LIST_DIR}/setup-steps/${CASE}.steps steps)
string(REPLACE "%SETUP%" "${windows_setup}" steps "${steps}")
string(REPLACE "%GAME%" "${windows_game}" steps "${steps}")
file(WRITE ${WORK}/steps.txt "${steps}")
foreach(shot IN LISTS SHOTS)
  string(REGEX REPLACE "^[^=]*=" "" png "${shot}")
  file(REMOVE ${png})
endforeach()

file(MAKE_DIRECTORY ${WORK}/prefix)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LANG=${language} LC_ALL=${language} LOCPATH=${WORK}/locale
          bash ${RUNNER} --session ${WINE} ${WORK}/prefix ${WORK} ${DRIVER} 96 ${SHOTS}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 280)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${CASE}: the pages are not as expected (${code}):\n${out}")
endif()
foreach(file IN LISTS ours)
  file(SHA256 ${STAGED}/${file} want)
  file(SHA256 "${game}/${file}" got)
  if(NOT want STREQUAL got)
    message(FATAL_ERROR "${CASE}: ${file} is not installed in ${game}")
  endif()
endforeach()
if(CASE MATCHES "chinese|held" AND NOT EXISTS "${game}/mission-addon-backup/clash5.dll")
  message(FATAL_ERROR "${CASE}: the earlier clash5.dll is not in the backup folder")
endif()
if(CASE STREQUAL "uninstall")
  # The changed clash1.dll is left, the rest of ours is gone, the earlier clash5.dll is back.
  file(GLOB left RELATIVE "${game}" "${game}/*.dll" "${game}/*.exe")
  list(SORT left)
  set(expected clash1.dll clash5.dll gamehost.exe mission-addon-setup.exe uninstall-mission-addon.exe)
  file(SHA256 ${GAME_EXE} want)
  file(SHA256 "${game}/clash5.dll" got)
  if(NOT left STREQUAL expected OR NOT want STREQUAL got)
    message(FATAL_ERROR "${CASE}: after the uninstall the folder holds [${left}], not [${expected}]")
  endif()
endif()
foreach(shot IN LISTS SHOTS)
  string(REGEX REPLACE "^[^=]*=" "" png "${shot}")
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "${CASE}: no screenshot ${png}")
  endif()
endforeach()
message(STATUS "${CASE}: pages as expected, screenshots ${SHOTS}")
