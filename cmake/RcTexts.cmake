# Writes the texts of .rc files as a C++ table, so that a build without the
# Windows resources (the native one, the tests) reads the very texts the
# templates, the menus and the string tables hold.
#   cmake -DOUT=RcTexts.cpp -P RcTexts.cmake a.rc b.rc ...
# Each text is keyed by its resource and its item: a dialog's or a menu's
# id and the control's or the item's id (0: the dialog's caption); a string
# table's strings by their own id under resource 0. Ids are written as the
# .rc writes them (names of resource.h, sums such as IDC_X + 1).
cmake_minimum_required(VERSION 3.16)

set(files)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
  if(CMAKE_ARGV${i} MATCHES "\\.rc$")
    list(APPEND files "${CMAKE_ARGV${i}}")
  endif()
endforeach()

set(rows "")
foreach(file ${files})
  file(READ "${file}" source)
  # One list element per line; a ';' of the text must not split it.
  string(REPLACE ";" "<semicolon>" source "${source}")
  string(REPLACE "[" "<lbracket>" source "${source}")
  string(REPLACE "]" "<rbracket>" source "${source}")
  string(REPLACE "\n" ";" lines "${source}")
  set(resource "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]+" "" line "${line}")
    if(line MATCHES "^([A-Za-z_0-9]+)[ \t]+(DIALOGEX|DIALOG|MENUEX|MENU)([ \t]|$)")
      set(resource "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^STRINGTABLE")
      set(resource "0")
    elseif(line MATCHES "^[A-Za-z_0-9]+[ \t]+(ACCELERATORS|VERSIONINFO|ICON|RT_MANIFEST|BITMAP|CURSOR|RCDATA)([ \t]|$)")
      set(resource "")
    elseif(resource STREQUAL "")
    elseif(line MATCHES "^CAPTION[ \t]+\"((\"\"|[^\"])*)\"")
      string(APPEND rows "    {${resource}, 0, \"${CMAKE_MATCH_1}\"},\n")
    elseif(line MATCHES "^(LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|GROUPBOX|AUTORADIOBUTTON|AUTOCHECKBOX|RADIOBUTTON|CHECKBOX|CONTROL|MENUITEM|POPUP)[ \t]+\"((\"\"|[^\"])*)\"[ \t]*,[ \t]*([^,]*[^, \t])")
      if(NOT CMAKE_MATCH_2 STREQUAL "")
        string(APPEND rows "    {${resource}, ${CMAKE_MATCH_4}, \"${CMAKE_MATCH_2}\"},\n")
      endif()
    elseif(resource STREQUAL "0" AND line MATCHES "^([A-Za-z_0-9]+)[ \t]*,?[ \t]*\"((\"\"|[^\"])*)\"")
      string(APPEND rows "    {0, ${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\"},\n")
    endif()
  endforeach()
endforeach()
# The .rc doubles a quote; C++ escapes it. Other escapes (\t, \n, \\) are
# the same in both.
string(REPLACE "\"\"" "\\\"" rows "${rows}")
string(REPLACE "<semicolon>" ";" rows "${rows}")
string(REPLACE "<lbracket>" "[" rows "${rows}")
string(REPLACE "<rbracket>" "]" rows "${rows}")

set(text "// Made from the .rc files by cmake/RcTexts.cmake; not to be edited.
#include \"resources/RcTexts.h\"
#include \"resources/resource.h\"

const RcText RcTextTable[] = {
${rows}};
const std::size_t RcTextCount = sizeof RcTextTable / sizeof RcTextTable[0];
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
