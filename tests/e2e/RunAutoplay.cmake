# Runs one autoplay and fails on a non-zero exit, a run past its deadline, a log that reports an
# error, a warning (a push dropped, a refused move) or a handler that failed, or a run that did
# not go from the main menu to the table and back.
# -DCLIENT=<kesmarilo> -DKIND=<table kind> -DGAMES=<n> -DDATA=<fresh data folder> -DDEADLINE=<s>
include(${CMAKE_CURRENT_LIST_DIR}/RunClient.cmake)
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
kp_run_client(autoplay 0 --table ${KIND} --games ${GAMES})
kp_fail_on_logged("${out}" "warning|error|critical" "autoplay at a ${KIND} table")
if(NOT out MATCHES "played ${GAMES} games")
  message(FATAL_ERROR "autoplay at a ${KIND} table did not play ${GAMES} games")
endif()
# The whole road: the menu, the table it found, and the menu again with the server's chips.
if(NOT out MATCHES "scene MainMenuScene\n.*scene TableScene\n.*scene MainMenuScene\nback in the menu")
  message(FATAL_ERROR "autoplay at a ${KIND} table did not go from the menu to the table and back")
endif()
