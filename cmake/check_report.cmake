# Ends a check script (cmake -P): fails with the faults, one a line, or
# reports what passed.
function(check_report faults passed)
  if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${passed}")
endfunction()
