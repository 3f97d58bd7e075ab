# Runs the headless slots and fails on a non-zero exit, a run past its deadline, a log that
# reports an error or a warning, or fewer spin lines than asked.
# -DCLIENT=<kesmarilo> -DSPINS=<n> -DDATA=<fresh data folder> -DDEADLINE=<s>
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
  COMMAND ${CLIENT} --headless --autoplay --slots ${SPINS} --fast --data-dir ${DATA}
  TIMEOUT ${DEADLINE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(WRITE ${DATA}/slots.log "${out}")
message("${out}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the slots ended with ${status} (log: ${DATA}/slots.log)")
endif()
string(REGEX MATCHALL "[^\n]*\\[(warning|error|critical)\\][^\n]*" bad "${out}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "the slots logged:\n${bad}")
endif()
string(REGEX MATCHALL "\nspin [0-9]+: [a-z]+-[a-z]+ [a-z]+-[a-z]+ [a-z]+-[a-z]+ " lines "\n${out}")
list(LENGTH lines count)
if(NOT count EQUAL SPINS OR NOT out MATCHES "back at the menu after ${SPINS} spins")
  message(FATAL_ERROR "the slots showed ${count} of ${SPINS} spins and did not return to the menu")
endif()
