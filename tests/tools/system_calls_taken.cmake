# Which system calls a built program takes: the words system_calls.cpp keeps
# in the binary, "lanscry system calls: <EXPECTED> paths", and no others.
#
#   cmake -DPROGRAM=build/test/src/lanscry-posix -DEXPECTED=POSIX -P system_calls_taken.cmake
set(marker "lanscry system calls: [A-Za-z]+ paths")
file(STRINGS "${PROGRAM}" lines REGEX "${marker}")
set(taken)
foreach(line IN LISTS lines)
  string(REGEX MATCH "${marker}" words "${line}")
  list(APPEND taken "${words}")
endforeach()
list(REMOVE_DUPLICATES taken)
if(NOT taken STREQUAL "lanscry system calls: ${EXPECTED} paths")
  message(FATAL_ERROR "${PROGRAM} takes \"${taken}\", not the ${EXPECTED} paths")
endif()
