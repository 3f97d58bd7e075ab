# Runs the headless slots and fails on a non-zero exit, a run past its deadline, a log that
# reports an error or a warning, or fewer spin lines than asked.
# -DCLIENT=<kesmarilo> -DSPINS=<n> -DDATA=<fresh data folder> -DDEADLINE=<s>
include(${CMAKE_CURRENT_LIST_DIR}/RunClient.cmake)
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
kp_run_client(slots 0 --slots ${SPINS})
kp_fail_on_logged("${out}" "warning|error|critical" "the slots")
string(REGEX MATCHALL "\nspin [0-9]+: [a-z]+-[a-z]+ [a-z]+-[a-z]+ [a-z]+-[a-z]+ " lines "\n${out}")
list(LENGTH lines count)
if(NOT count EQUAL SPINS OR NOT out MATCHES "back at the menu after ${SPINS} spins")
  message(FATAL_ERROR "the slots showed ${count} of ${SPINS} spins and did not return to the menu")
endif()
