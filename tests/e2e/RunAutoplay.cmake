# Runs one autoplay and fails on a non-zero exit, a run past its deadline, a log that reports an
# error, a warning (a push dropped, a refused move) or a handler that failed, or a run that did
# not go from the main menu to the table and back.
# -DCLIENT=<kesmarilo> -DKIND=<table kind> -DGAMES=<n> -DDATA=<fresh data folder> -DDEADLINE=<s>
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
  COMMAND ${CLIENT} --headless --autoplay --table ${KIND} --games ${GAMES} --fast --data-dir ${DATA}
  TIMEOUT ${DEADLINE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(WRITE ${DATA}/autoplay.log "${out}")
message("${out}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "autoplay at a ${KIND} table ended with ${status} (log: ${DATA}/autoplay.log)")
endif()
string(REGEX MATCHALL "[^\n]*\\[(warning|error|critical)\\][^\n]*" bad "${out}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "autoplay at a ${KIND} table logged:\n${bad}")
endif()
if(NOT out MATCHES "played ${GAMES} games")
  message(FATAL_ERROR "autoplay at a ${KIND} table did not play ${GAMES} games")
endif()
# The whole road: the menu, the table it found, and the menu again with the server's chips.
if(NOT out MATCHES "scene MainMenuScene\n.*scene TableScene\n.*scene MainMenuScene\nback in the menu")
  message(FATAL_ERROR "autoplay at a ${KIND} table did not go from the menu to the table and back")
endif()
