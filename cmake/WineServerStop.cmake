# Ends the Wine server of the test prefix; there may be none left to end.
set(ENV{WINEPREFIX} ${PREFIX})
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
