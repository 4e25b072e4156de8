# Starts the test prefix's Wine server and its services before the tests, reading and writing
# nothing of CTest's. Started by a test, they would keep that test's output pipes open for as
# long as the server lives, and CTest would count the test as running until the last one ended,
# holding one of its parallel slots. The server stays until the tests' cleanup ends it.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
execute_process(COMMAND ${WINESERVER} -p INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND ${WINE} wineboot INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
