# The social login through the provider's page, as the headless client's browser completes it:
# a fresh start signs in with the typed name and plays a game as that social player; a second
# start on the same data folder logs the remembered player in again by itself (the provider
# knows the browser, the server checks the new token); a redirect with a forged state ends on the
# login screen's "User cancelled login" and the run's exit status 1.
# -DCLIENT=<kesmarilo> -DDATA=<fresh data folder> -DDEADLINE=<s>
include(${CMAKE_CURRENT_LIST_DIR}/RunClient.cmake)
set(root ${DATA})
file(REMOVE_RECURSE ${root})

set(DATA ${root}/player)
file(MAKE_DIRECTORY ${DATA})
kp_run_client(first 0 --games 1 --social-login Asha)
kp_fail_on_logged("${out}" "warning|error|critical" "the first social login")
if(NOT out MATCHES "\\[info\\] login ([0-9]+) \\(social\\)")
  message(FATAL_ERROR "the first start did not log in as a social player")
endif()
set(id ${CMAKE_MATCH_1})
if(NOT out MATCHES "the menu shows the player Asha\n" OR NOT out MATCHES "played 1 games")
  message(FATAL_ERROR "the first start did not show the typed name or play its game")
endif()

kp_run_client(second 0 --games 1)
kp_fail_on_logged("${out}" "warning|error|critical" "the automatic social login")
if(NOT out MATCHES "\\[info\\] login ${id} \\(social\\)" OR out MATCHES "new social account"
   OR out MATCHES "\\(guest\\)")
  message(FATAL_ERROR "the second start did not log the remembered player ${id} in again")
endif()
if(NOT out MATCHES "scene LoginScene\n" OR NOT out MATCHES "played 1 games")
  message(FATAL_ERROR "the second start did not walk the road to its game")
endif()

set(DATA ${root}/forged-state)
file(MAKE_DIRECTORY ${DATA})
kp_run_client(forged 1 --games 1 --social-login Asha --social-login-tamper-state)
if(NOT out MATCHES "does not carry this attempt's state" OR NOT out MATCHES "toast \\([0-9]\\): User cancelled login"
   OR out MATCHES "scene MainMenuScene")
  message(FATAL_ERROR "a forged state did not end on the login screen's failure path")
endif()
