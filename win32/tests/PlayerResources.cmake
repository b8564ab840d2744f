# Checks that Player.exe carries its icon (one group, images of 16, 32 and 48 pixels) as the
# file's first icon, so that the system shows it for the file and the window, and its manifest,
# which declares it aware of the screen's resolution (wine does not stretch windows either way,
# so only the file can show it); the background picture is checked by the screenshot's colours.
#
#   cmake -DWINDRES=<windres> -DPLAYER=<Player.exe> -P PlayerResources.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${WINDRES} -i ${PLAYER} -O rc
  OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${PLAYER}: ${error}")
endif()
string(FIND "${rc}" "1 14 /* RT_GROUP_ICON */" group)
if(group EQUAL -1)
  message(FATAL_ERROR "Player.exe has no icon group 1")
endif()
string(SUBSTRING "${rc}" ${group} 600 entries)
foreach(size 020 040 060)
  string(FIND "${entries}" "\"\\${size}\\${size}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Player.exe's icon lacks its image of octal ${size} pixels")
  endif()
endforeach()

string(FIND "${rc}" "1 24 /* RT_MANIFEST */" manifest)
if(manifest EQUAL -1)
  message(FATAL_ERROR "Player.exe has no manifest (resource 1 of type 24)")
endif()
string(SUBSTRING "${rc}" ${manifest} -1 manifest_text)
string(FIND "${manifest_text}" "END" end)
string(SUBSTRING "${manifest_text}" 0 ${end} manifest_text)
string(REGEX MATCH "<dpiAware[^>]*>true</dpiAware>" aware "${manifest_text}")
if(NOT aware)
  message(FATAL_ERROR "Player.exe's manifest does not declare it aware of the resolution")
endif()
