# Builds a generated header from the files of a folder under data/: every file there but those
# EXCLUDEd, as bytes, named by its path under that folder, in the array k<ARRAY> of
# (path, bytes) pairs. Read at configure time; an added, changed or removed file configures
# again.
function(hub_shipped_files folder output array)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(base ${CMAKE_SOURCE_DIR}/data/${folder})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${base} ${base}/*)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM files ${ARG_EXCLUDE})
  endif()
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
    string(APPEND arrays "inline constexpr char k${array}${index}[] = {${bytes}'\\0'};\n")
    string(APPEND entries "    {\"${file}\", {k${array}${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "#pragma once
// Generated at configure time from data/@folder@/: the files the programs ship, each named by
// its path under data/@folder@/.
#include <string_view>
#include <utility>

@arrays@
inline constexpr std::pair<std::string_view, std::string_view> k@array@[] = {
@entries@};
" @ONLY)
endfunction()

# The robot tables: data/codes/ but the robot list (which has its own header).
function(hub_shipped_robot_tables output)
  hub_shipped_files(codes ${output} ShippedRobotTables EXCLUDE ROBOT-LIST.TXT)
endfunction()
