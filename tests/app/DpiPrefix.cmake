# Makes a Wine prefix whose screen is at DPI, for the tests of the window at that scale. The
# prefix's DPI is read when its server starts: the server that set it is ended here.
# Run with -DWINE= -DWINESERVER= -DPREFIX= -DDPI=.
if(EXISTS ${PREFIX}/.tolvane-dpi-${DPI})
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/WinePrefix.cmake)
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
execute_process(COMMAND ${WINE} reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d ${DPI} /f
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "setting the prefix's DPI failed: ${rc}")
endif()
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
file(TOUCH ${PREFIX}/.tolvane-dpi-${DPI})
