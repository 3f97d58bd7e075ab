# The player who never plays: the server boots him after his missed turns, the table sends him
# to the main menu, and the menu shows the booted-out notice with the server's words.
# -DCLIENT=<kesmarilo> -DDATA=<fresh data folder> -DDEADLINE=<s>
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
  COMMAND ${CLIENT} --headless --autoplay --sit-out --fast --data-dir ${DATA}
  TIMEOUT ${DEADLINE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(WRITE ${DATA}/autoplay.log "${out}")
message("${out}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the sitting-out run ended with ${status} (log: ${DATA}/autoplay.log)")
endif()
if(NOT out MATCHES "scene TableScene\n.*scene MainMenuScene\n")
  message(FATAL_ERROR "the table did not send the player back to the menu")
endif()
if(NOT out MATCHES "booted out: Booted Out: You were removed from the table for missing your turns.")
  message(FATAL_ERROR "the menu showed no booted-out notice with the server's words")
endif()
