# Builds the generated header shipped_robot_tables.h from data/codes/: every file there but the
# robot list (which has its own header), as bytes, named by its path under data/codes/. Read
# at configure time; an added, changed or removed file configures again.
function(hub_shipped_robot_tables output)
  set(base ${CMAKE_SOURCE_DIR}/data/codes)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${base} ${base}/*)
  list(REMOVE_ITEM files ROBOT-LIST.TXT)
  list(SORT files)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(file ${files})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${base}/${file})
    file(READ ${base}/${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND arrays "inline constexpr char kShippedRobotTable${index}[] = {${bytes}'\\0'};\n")
    string(APPEND entries "    {\"${file}\", {kShippedRobotTable${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "#pragma once
// Generated at configure time from data/codes/: the robot tables the programs ship, each named
// by its path under data/codes/.
#include <string_view>
#include <utility>

@arrays@
inline constexpr std::pair<std::string_view, std::string_view> kShippedRobotTables[] = {
@entries@};
" @ONLY)
endfunction()
