# The player who never plays: the server boots him after his missed turns, the table sends him
# to the main menu, and the menu shows the booted-out notice with the server's words.
# -DCLIENT=<kesmarilo> -DDATA=<fresh data folder> -DDEADLINE=<s>
include(${CMAKE_CURRENT_LIST_DIR}/RunClient.cmake)
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
kp_run_client(autoplay 0 --sit-out)
if(NOT out MATCHES "scene TableScene\n.*scene MainMenuScene\n")
  message(FATAL_ERROR "the table did not send the player back to the menu")
endif()
if(NOT out MATCHES "booted out: Booted Out: You were removed from the table for missing your turns.")
  message(FATAL_ERROR "the menu showed no booted-out notice with the server's words")
endif()
