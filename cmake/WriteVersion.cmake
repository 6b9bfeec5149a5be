# Writes version.cpp with the release, the commit count since it (always 0)
# and the abbreviated git revision; only touches the file when it changes.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
  OUTPUT_VARIABLE revision
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR revision STREQUAL "")
  set(revision "unknown")
endif()
set(content "// Generated at build time; do not edit.\n#include \"base/version.h\"\n\nconst char* const kVersion = \"${RELEASE}-0-g${revision}\";\n")
include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
write_if_changed("${OUTPUT}" "${content}")
