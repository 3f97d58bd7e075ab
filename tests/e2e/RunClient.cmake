# What the e2e scripts share: a run of the headless client on the data folder DATA within
# DEADLINE seconds, its output kept in DATA/<label>.log, and the check of its log lines.
# -DCLIENT=<kesmarilo> -DDATA=<data folder> -DDEADLINE=<s>

# Runs `CLIENT --headless --autoplay --fast --data-dir DATA <args>`; fails unless it ends with
# `expected`. Its output is printed (ctest shows it when the test fails) and left in `out`.
function(kp_run_client label expected)
  execute_process(
    COMMAND ${CLIENT} --headless --autoplay --fast --data-dir ${DATA} ${ARGN}
    TIMEOUT ${DEADLINE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  file(WRITE ${DATA}/${label}.log "${out}")
  message("${out}")
  if(NOT status STREQUAL "${expected}")
    message(FATAL_ERROR "${label} ended with ${status}, not ${expected} (log: ${DATA}/${label}.log)")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Fails when `text` holds a log line of one of `levels` (as "warning|error|critical").
function(kp_fail_on_logged text levels what)
  string(REGEX MATCHALL "[^\n]*\\[(${levels})\\][^\n]*" bad "${text}")
  if(bad)
    string(REPLACE ";" "\n" bad "${bad}")
    message(FATAL_ERROR "${what} logged:\n${bad}")
  endif()
endfunction()
