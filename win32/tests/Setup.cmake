# Runs mission-addon-setup.exe silently under wine, in a wine prefix of the case's own, on a fixture
# game folder (a stand-in gamehost.exe, gtc.dat, players.txt, an older clash5.dll and the game's
# readme.txt), and checks the folder's bytes and the uninstall entry in the prefix's registry.
#
#   cmake -DWINE=<wine> -DSETUP=<setup.exe> -DSTAGED=<folder of the files it packs>
#         -DGAME_EXE=<small exe> -DOLD_MODULE=<some other dll> -DGLYPHS=<gtc.dat> -DHOLDER=<exe>
#         -DWORK=<dir> -DCASE=<case> -DFOLDER=<name of the game folder> -DLANGUAGE=<LANG>
#         [-DDISPLAY_NAME=<as system.reg spells it>] [-DFOLDER_REG=<FOLDER, likewise>]
#         -P Setup.cmake
# Cases:
#   install_uninstall  install, check; install again (an upgrade), check; uninstall: the folder
#                      is as it was before, byte for byte, and the entry is gone
#   no_game            no gamehost.exe: exit 2 and nothing written, also in a folder that is not
#                      there; /FORCE installs
#   changed_file       files changed after the install are left by the uninstall, the original
#                      of a changed one stays in the backup folder
#   changed_between    between two installs a file of ours changed (the second backs it up) and
#                      one removed (its first backup stays recorded); the uninstall gives back
#                      the folder as it was before the first, with the changed file
#   write_fails        mission7.dll cannot be made (a link to nowhere) after three files of ours are
#                      in place: the install exits 1 and puts the folder back as it was
#   held_module        clash5.dll loaded by a running program (HOLDER), as the game holds it:
#                      the install exits 1 and the folder is as it was
cmake_minimum_required(VERSION 3.25)

set(key_section "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\MissionAddon]")
set(ours clash1.dll clash5.dll clash6.dll mission7.dll Player.exe)
set(prefix ${WORK}/prefix)
set(game ${WORK}/${FOLDER})
string(REPLACE "/" "\\" windows_game "Z:${game}")
# /D= takes the rest of the command line, unquoted as a player types it; wine would quote one
# argument with a space in it, so the path goes as its words, which wine joins with spaces.
string(REPLACE " " ";" to_game "/D=${windows_game}")

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${CASE} in \"${FOLDER}\": ${text}")
endfunction()

# wine(RESULT ARG...): runs a Windows program in the case's prefix and waits until every process
# of the prefix has ended (a silent uninstaller starts a copy of itself and returns at once).
function(wine result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEARCH=win32 WINEDEBUG=-all
            WINEDLLOVERRIDES=mscoree,mshtml= LANG=${LANGUAGE} LC_ALL=${LANGUAGE}
            LOCPATH=${WORK}/locale ${WINE} ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 240)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${WINE}server -w TIMEOUT 240)
  set(${result} ${code} PARENT_SCOPE)
endfunction()

# The folder's files and folders with the SHA-256 of each file.
function(snapshot dir out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT entries)
  set(result "")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${dir}/${entry})
      file(READ_SYMLINK ${dir}/${entry} target)
      list(APPEND result "${entry}->${target}")
    elseif(IS_DIRECTORY ${dir}/${entry})
      list(APPEND result "${entry}/")
    else()
      file(SHA256 ${dir}/${entry} sum)
      list(APPEND result "${entry}=${sum}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(same_bytes a b what)
  file(SHA256 ${a} sa)
  file(SHA256 ${b} sb)
  if(NOT sa STREQUAL sb)
    fail("${what}: ${a} differs from ${b}")
  endif()
endfunction()

# Sets OUT_COUNT to the number of uninstall entries that carry our publisher line, and
# OUT_VALUES to the lines of our key ("Name"="value"), from the prefix's system.reg.
function(read_entries out_count out_values)
  file(STRINGS ${prefix}/system.reg lines ENCODING UTF-8)
  set(section "")
  set(count 0)
  set(values "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[")
      string(REGEX REPLACE "\\] [0-9]+$" "]" section "${line}")
    elseif(section MATCHES "Uninstall\\\\\\\\" AND line STREQUAL "\"Publisher\"=\"Mission add-on team\"")
      math(EXPR count "${count} + 1")
    endif()
    if(section STREQUAL key_section AND line MATCHES "^\"")
      list(APPEND values "${line}")
    endif()
  endforeach()
  set(${out_count} ${count} PARENT_SCOPE)
  set(${out_values} "${values}" PARENT_SCOPE)
endfunction()

function(expect_value values line)
  if(NOT "${line}" IN_LIST values)
    string(REPLACE ";" "\n  " shown "${values}")
    fail("the uninstall entry lacks ${line}; it holds:\n  ${shown}")
  endif()
endfunction()

# The folder after an install: every file of ours as packed, the game's own as they were, the
# earlier clash5.dll in the backup folder and nothing else there.
function(check_installed)
  foreach(file IN LISTS ours)
    same_bytes(${STAGED}/${file} ${game}/${file} "installed ${file}")
  endforeach()
  foreach(file gamehost.exe gtc.dat players.txt readme.txt)
    same_bytes(${WORK}/original/${file} ${game}/${file} "the game's ${file}")
  endforeach()
  file(GLOB backups RELATIVE ${game}/mission-addon-backup ${game}/mission-addon-backup/*)
  if(NOT backups STREQUAL "clash5.dll")
    fail("the backup folder holds [${backups}], not [clash5.dll]")
  endif()
  same_bytes(${WORK}/original/clash5.dll ${game}/mission-addon-backup/clash5.dll "the backup")
  file(GLOB files RELATIVE ${game} ${game}/*)
  set(expected ${ours} gamehost.exe gtc.dat players.txt readme.txt mission-addon-backup
               uninstall-mission-addon.exe uninstall-mission-addon.ini)
  list(SORT files)
  list(SORT expected)
  if(NOT files STREQUAL expected)
    fail("the game folder holds [${files}], not [${expected}]")
  endif()

  read_entries(count values)
  if(NOT count EQUAL 1)
    fail("${count} uninstall entries of ours, not one")
  endif()
  set(location "Z:${WORK}/${FOLDER_REG}")
  string(REPLACE "/" "\\\\" location "${location}")
  expect_value("${values}" "\"DisplayName\"=\"${DISPLAY_NAME}\"")
  expect_value("${values}" "\"DisplayVersion\"=\"1.0.0\"")
  expect_value("${values}" "\"Publisher\"=\"Mission add-on team\"")
  expect_value("${values}" "\"InstallLocation\"=\"${location}\"")
  expect_value("${values}" "\"UninstallString\"=\"\\\"${location}\\\\uninstall-mission-addon.exe\\\"\"")
  # The size in KiB, rounded up: the game files it wrote.
  set(bytes 0)
  foreach(file IN LISTS ours)
    file(SIZE ${game}/${file} size)
    math(EXPR bytes "${bytes} + ${size}")
  endforeach()
  math(EXPR kib "(${bytes} + 1023) / 1024")
  math(EXPR kib "${kib}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" kib "${kib}")
  string(LENGTH "${kib}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  expect_value("${values}" "\"EstimatedSize\"=dword:${zeros}${kib}")
endfunction()

function(expect_no_entry)
  read_entries(count values)
  if(NOT count EQUAL 0 OR NOT values STREQUAL "")
    fail("an uninstall entry is left: ${values}")
  endif()
endfunction()

# --- the fixture ------------------------------------------------------------------------------
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/original ${prefix})
file(COPY_FILE ${GAME_EXE} ${WORK}/original/gamehost.exe)
file(COPY_FILE ${GLYPHS} ${WORK}/original/gtc.dat)
file(COPY_FILE ${OLD_MODULE} ${WORK}/original/clash5.dll)
# Two names in the game's code, CR LF after each; the readme in code page 936.
string(ASCII 129 247 129 244 13 10 148 174 131 186 13 10 roster)
file(WRITE ${WORK}/original/players.txt "${roster}")
string(ASCII 211 206 207 183 203 181 195 247 13 10 readme)
file(WRITE ${WORK}/original/readme.txt "${readme}")
if(LANGUAGE MATCHES "^zh_CN")
  # Wine takes the system's language from the C library's locale: one of the case's own.
  file(MAKE_DIRECTORY ${WORK}/locale)
  execute_process(COMMAND localedef -i zh_CN -f UTF-8 ${WORK}/locale/zh_CN.UTF-8
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    fail("localedef cannot make zh_CN.UTF-8 (install locales, scripts/install-deps): ${out}")
  endif()
endif()
file(COPY ${WORK}/original/ DESTINATION ${game})
if(CASE STREQUAL "no_game")
  file(REMOVE ${game}/gamehost.exe)
elseif(CASE STREQUAL "write_fails")
  file(CREATE_LINK /nonexistent/mission7.dll ${game}/mission7.dll SYMBOLIC)
endif()
snapshot(${game} before)

# --- the cases --------------------------------------------------------------------------------
if(CASE STREQUAL "install_uninstall")
  wine(code ${SETUP} /S ${to_game})
  if(NOT code EQUAL 0)
    fail("the install exits ${code}")
  endif()
  check_installed()
  snapshot(${game} installed)

  # An upgrade: the same files, one entry, the first backup as it was.
  wine(code ${SETUP} /S ${to_game})
  if(NOT code EQUAL 0)
    fail("the second install exits ${code}")
  endif()
  check_installed()
  snapshot(${game} upgraded)
  if(NOT upgraded STREQUAL installed)
    fail("the upgrade left another folder:\n${installed}\n${upgraded}")
  endif()

  # As the system's list of programs runs it.
  wine(code ${game}/uninstall-mission-addon.exe /S)
  if(NOT code EQUAL 0)
    fail("the uninstall exits ${code}")
  endif()
  snapshot(${game} after)
  if(NOT after STREQUAL before)
    fail("after the uninstall the folder holds\n  ${after}\nnot as before\n  ${before}")
  endif()
  expect_no_entry()

elseif(CASE STREQUAL "no_game")
  string(REPLACE "/" "\\" elsewhere "Z:${WORK}/not there")
  foreach(folder "${windows_game}" "${elsewhere}")
    string(REPLACE " " ";" to_folder "/D=${folder}")
    wine(code ${SETUP} /S ${to_folder})
    if(NOT code EQUAL 2)
      fail("the install into ${folder} exits ${code}, not 2")
    endif()
  endforeach()
  snapshot(${game} after)
  if(NOT after STREQUAL before OR EXISTS "${WORK}/not there")
    fail("the refused install wrote:\n  ${after}")
  endif()
  expect_no_entry()
  wine(code ${SETUP} /S /FORCE ${to_game})
  if(NOT code EQUAL 0)
    fail("the forced install exits ${code}")
  endif()
  foreach(file IN LISTS ours)
    same_bytes(${STAGED}/${file} ${game}/${file} "installed ${file}")
  endforeach()

elseif(CASE STREQUAL "changed_file")
  wine(code ${SETUP} /S ${to_game})
  if(NOT code EQUAL 0)
    fail("the install exits ${code}")
  endif()
  # clash5.dll (which has a backup) one byte changed, same size and time; clash1.dll longer.
  file(WRITE ${WORK}/byte "X")
  file(COPY_FILE ${game}/clash5.dll ${WORK}/changed-clash5.dll)
  execute_process(COMMAND dd of=${WORK}/changed-clash5.dll bs=1 seek=200 conv=notrunc status=none
    INPUT_FILE ${WORK}/byte RESULT_VARIABLE code)
  execute_process(COMMAND touch -r ${game}/clash5.dll ${WORK}/changed-clash5.dll)
  file(SIZE ${game}/clash5.dll size_before)
  file(SIZE ${WORK}/changed-clash5.dll size_after)
  file(SHA256 ${game}/clash5.dll sum_before)
  file(SHA256 ${WORK}/changed-clash5.dll sum_after)
  if(NOT code EQUAL 0 OR NOT size_before EQUAL size_after OR sum_before STREQUAL sum_after)
    fail("cannot change a byte of clash5.dll")
  endif()
  file(COPY_FILE ${WORK}/changed-clash5.dll ${game}/clash5.dll)
  execute_process(COMMAND touch -r ${WORK}/changed-clash5.dll ${game}/clash5.dll)
  file(COPY_FILE ${game}/clash1.dll ${WORK}/changed-clash1.dll)
  file(APPEND ${WORK}/changed-clash1.dll "changed")
  file(COPY_FILE ${WORK}/changed-clash1.dll ${game}/clash1.dll)
  wine(code ${game}/uninstall-mission-addon.exe /S)
  if(NOT code EQUAL 0)
    fail("the uninstall exits ${code}")
  endif()
  same_bytes(${WORK}/changed-clash1.dll ${game}/clash1.dll "the changed clash1.dll")
  same_bytes(${WORK}/changed-clash5.dll ${game}/clash5.dll "the changed clash5.dll")
  same_bytes(${WORK}/original/clash5.dll ${game}/mission-addon-backup/clash5.dll "the backup")
  file(GLOB files RELATIVE ${game} ${game}/*)
  list(SORT files)
  set(expected clash1.dll clash5.dll gamehost.exe gtc.dat mission-addon-backup players.txt
               readme.txt)
  if(NOT files STREQUAL expected)
    fail("after the uninstall the folder holds [${files}], not [${expected}]")
  endif()
  expect_no_entry()

elseif(CASE STREQUAL "changed_between")
  wine(code ${SETUP} /S ${to_game})
  file(COPY_FILE ${game}/clash6.dll ${WORK}/changed-clash6.dll)
  file(APPEND ${WORK}/changed-clash6.dll "changed")
  file(COPY_FILE ${WORK}/changed-clash6.dll ${game}/clash6.dll)
  file(REMOVE ${game}/clash5.dll)
  wine(second ${SETUP} /S ${to_game})
  if(NOT code EQUAL 0 OR NOT second EQUAL 0)
    fail("the installs exit ${code} and ${second}")
  endif()
  same_bytes(${STAGED}/clash6.dll ${game}/clash6.dll "installed clash6.dll")
  same_bytes(${STAGED}/clash5.dll ${game}/clash5.dll "installed clash5.dll")
  same_bytes(${WORK}/changed-clash6.dll ${game}/mission-addon-backup/clash6.dll "its backup")
  same_bytes(${WORK}/original/clash5.dll ${game}/mission-addon-backup/clash5.dll "the first backup")
  wine(code ${game}/uninstall-mission-addon.exe /S)
  file(COPY_FILE ${WORK}/changed-clash6.dll ${WORK}/original/clash6.dll)
  snapshot(${WORK}/original expected)
  snapshot(${game} after)
  if(NOT code EQUAL 0 OR NOT after STREQUAL expected)
    fail("after the uninstall (${code}) the folder holds\n  ${after}\nnot\n  ${expected}")
  endif()

elseif(CASE STREQUAL "write_fails")
  wine(code ${SETUP} /S ${to_game})
  snapshot(${game} after)
  if(NOT code EQUAL 1 OR NOT after STREQUAL before)
    fail("the failed install exits ${code} and leaves\n  ${after}\nnot as before\n  ${before}")
  endif()
  expect_no_entry()

elseif(CASE STREQUAL "held_module")
  string(REPLACE "/" "\\" windows_work "Z:${WORK}")
  # In the background, in the case's prefix; it ends when the file "release" appears, and then
  # leaves the file "ended".
  execute_process(COMMAND sh -c "(WINEPREFIX='${prefix}' WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml=' LANG=${LANGUAGE} '${WINE}' '${HOLDER}' \
    '${windows_game}\\clash5.dll' '${windows_work}\\held' '${windows_work}\\release';
    touch '${WORK}/ended') >'${WORK}/holder.log' 2>&1 &")
  while(NOT EXISTS ${WORK}/held)
    if(EXISTS ${WORK}/ended AND NOT EXISTS ${WORK}/held)
      file(READ ${WORK}/holder.log log)
      fail("the holder ended before it held clash5.dll: ${log}")
    endif()
    execute_process(COMMAND sleep 0.1)
  endwhile()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEARCH=win32 WINEDEBUG=-all
            WINEDLLOVERRIDES=mscoree,mshtml= LANG=${LANGUAGE} ${WINE} ${SETUP} /S ${to_game}
    RESULT_VARIABLE code TIMEOUT 240)
  file(TOUCH ${WORK}/release)
  wine(ignored cmd /c exit)
  if(NOT code EQUAL 1)
    fail("the install beside a held clash5.dll exits ${code}, not 1")
  endif()
  snapshot(${game} after)
  if(NOT after STREQUAL before)
    fail("the cancelled install left\n  ${after}\nnot as before\n  ${before}")
  endif()
  expect_no_entry()
else()
  fail("no such case")
endif()
message(STATUS "${CASE} in \"${FOLDER}\": as expected")
