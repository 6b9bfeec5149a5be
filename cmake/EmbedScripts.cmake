# Turns the completion script templates into C++ string constants.
# Inputs: SCRIPTS (list of name=path pairs), OUTPUT.
set(content "// Generated from src/cli/scripts; do not edit.\n#include \"cli/completion_scripts.h\"\n\nnamespace cli {\n")
foreach(entry ${SCRIPTS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ "${path}" text)
  string(APPEND content "\nconst char* const ${name} = R\"lanscry_script(${text})lanscry_script\";\n")
endforeach()
string(APPEND content "\n}  // namespace cli\n")
include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
write_if_changed("${OUTPUT}" "${content}")
