# A package bought, the program ended the moment the purchase is journalled (before the game
# server hears of it), then started again: the journalled purchase is sent at the start and
# credited exactly once, and a third start has nothing left to send.
# -DCLIENT=<kesmarilo> -DPRODUCT=<product id> -DDATA=<fresh data folder> -DDEADLINE=<s>
include(${CMAKE_CURRENT_LIST_DIR}/RunClient.cmake)
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
function(run_client expected label)
  kp_run_client(${label} ${expected} --games 1 ${ARGN})
  kp_fail_on_logged("${out}" "error|critical" "${label}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

run_client(75 stopped --buy ${PRODUCT} --stop-after-receipt)
if(NOT out MATCHES "purchase journalled")
  message(FATAL_ERROR "the first run did not journal its purchase")
endif()
file(GLOB kept ${DATA}/purchases/*.purchase)
list(LENGTH kept count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the journal holds ${count} purchases after the stop, not 1")
endif()
set(credits "${out}")

run_client(0 restarted)
if(NOT out MATCHES "purchase credited [0-9a-f]+ [0-9]+ \\(sent again\\)" OR
   NOT out MATCHES "chips [0-9]+, as the server's record")
  message(FATAL_ERROR "the restart did not credit the journalled purchase (log: ${DATA}/restarted.log)")
endif()
string(APPEND credits "${out}")

run_client(0 third)
if(out MATCHES "purchase credited")
  message(FATAL_ERROR "the third start sent a purchase again (log: ${DATA}/third.log)")
endif()
string(APPEND credits "${out}")
file(GLOB kept ${DATA}/purchases/*.purchase)
if(kept)
  message(FATAL_ERROR "the journal still holds ${kept}")
endif()

# The server's own line for each crediting: exactly one over the three runs.
string(REGEX MATCHALL "\\] purchase ${PRODUCT} by " lines "${credits}")
list(LENGTH lines credited)
if(NOT credited EQUAL 1)
  message(FATAL_ERROR "the server credited the purchase ${credited} times")
endif()
message("the purchase was credited exactly once over the stop and two starts")
