# Writes the manual pages into DIR with PROGRAM (lanscry_man_pages), replacing
# what an earlier build left (a removed command loses its page), adds
# "<page>.1.gz" beside each page, compressed as Debian wants them (-9, without
# name or time stamp, so the same pages give the same bytes), and touches
# STAMP.
file(REMOVE_RECURSE "${DIR}")
execute_process(
  COMMAND env -i UDM_SSH_ADDRESS=127.0.0.1:1 "${PROGRAM}" "${DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${DIR} failed: ${status}")
endif()
file(GLOB pages "${DIR}/*.1")
if(NOT pages)
  message(FATAL_ERROR "${PROGRAM} wrote no page into ${DIR}")
endif()
execute_process(COMMAND gzip -9nkf ${pages} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the pages in ${DIR} failed: ${status}")
endif()
file(TOUCH "${STAMP}")
