# Writes the code point ranges of EastAsianWidth.txt that have one of the
# given properties as a C++ table of merged, sorted ranges.
#   cmake -DINPUT=<EastAsianWidth.txt> -DOUTPUT=<file.inc> -DPROPERTIES=<A|W|F...>
#         -DTABLE=<name> -DDESCRIPTION=<text> -P gen_width_table.cmake
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "${INPUT} not found (Debian package unicode-data)")
endif()

file(STRINGS "${INPUT}" header LIMIT_COUNT 1)
string(REGEX REPLACE "^# *" "" header "${header}")

file(STRINGS "${INPUT}" lines
     REGEX "^[0-9A-Fa-f]+(\\.\\.[0-9A-Fa-f]+)? *; *(${PROPERTIES}) *(#.*)?$")

set(body "")
set(count 0)
set(have_range FALSE)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-Fa-f]+)(\\.\\.([0-9A-Fa-f]+))?" match "${line}")
  set(first_hex "${CMAKE_MATCH_1}")
  set(last_hex "${CMAKE_MATCH_3}")
  if(last_hex STREQUAL "")
    set(last_hex "${first_hex}")
  endif()
  math(EXPR first "0x${first_hex}")
  math(EXPR last "0x${last_hex}")
  if(have_range)
    math(EXPR next "${range_last} + 1")
    if(first EQUAL next)
      set(range_last ${last})
      continue()
    endif()
    math(EXPR a "${range_first}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR b "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND body "    {${a}, ${b}},\n")
    math(EXPR count "${count} + 1")
  endif()
  set(range_first ${first})
  set(range_last ${last})
  set(have_range TRUE)
endforeach()
if(have_range)
  math(EXPR a "${range_first}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR b "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND body "    {${a}, ${b}},\n")
  math(EXPR count "${count} + 1")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "no ranges of ${PROPERTIES} found in ${INPUT}")
endif()

set(text "// Generated from ${header} by gen_width_table.cmake; do not edit.
// ${DESCRIPTION}, merged ranges in ascending order.
static constexpr CodePointRange ${TABLE}[] = {
${body}};
")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/WriteIfChanged.cmake)
write_if_changed("${OUTPUT}" "${text}")
