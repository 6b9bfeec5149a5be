# Warnings are errors only where a developer asks for it: a tree configured
# as a user or a packager configures it compiles without -Werror, one
# configured with -DLANSCRY_WERROR=ON compiles every source with it.
#
#   cmake -DSOURCE_DIR=. -DWORK_DIR=/tmp/somewhere -P warnings_as_errors.cmake
#
# Only configures (no compiler runs): the compile commands tell the flags.

# A user's environment may carry flags of its own; these trees are checked
# as the project's CMakeLists.txt alone makes them.
set(ENV{CXXFLAGS} "")

function(expect_werror option expected)
  set(tree "${WORK_DIR}/werror-${expected}")
  file(REMOVE_RECURSE "${tree}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}" -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${option}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring with \"${option}\" failed:\n${errors}")
  endif()
  # One "command" a source, each with the flag at most once.
  file(READ "${tree}/compile_commands.json" commands)
  string(REGEX MATCHALL "\"command\": " sources "${commands}")
  string(REGEX MATCHALL " -Werror " flags "${commands}")
  list(LENGTH sources total)
  list(LENGTH flags with)
  file(REMOVE_RECURSE "${tree}")
  if(total EQUAL 0)
    message(FATAL_ERROR "configuring with \"${option}\" gave no compile commands")
  endif()
  if(expected STREQUAL "all" AND NOT with EQUAL total)
    message(FATAL_ERROR "with \"${option}\", ${with} of ${total} sources compile with -Werror")
  endif()
  if(expected STREQUAL "none" AND NOT with EQUAL 0)
    message(FATAL_ERROR "by default, ${with} of ${total} sources compile with -Werror")
  endif()
endfunction()

expect_werror("" none)
expect_werror("-DLANSCRY_WERROR=ON" all)
