# Writes the completion scripts of PROGRAM (the built lanscry) into DIR, each
# under the name its shell's completion directory expects. A script is
# written whole or not at all, so a failed run never leaves a file that looks
# up to date.
file(MAKE_DIRECTORY "${DIR}")
foreach(shell_and_name IN ITEMS "bash=lanscry" "zsh=_lanscry" "fish=lanscry.fish")
  string(REPLACE "=" ";" shell_and_name "${shell_and_name}")
  list(GET shell_and_name 0 shell)
  list(GET shell_and_name 1 name)
  execute_process(
    COMMAND env -i UDM_SSH_ADDRESS=127.0.0.1:1 "${PROGRAM}" completion ${shell}
    OUTPUT_FILE "${DIR}/${name}.tmp"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${DIR}/${name}.tmp")
    message(FATAL_ERROR "${PROGRAM} completion ${shell} failed: ${status}")
  endif()
  file(RENAME "${DIR}/${name}.tmp" "${DIR}/${name}")
endforeach()
