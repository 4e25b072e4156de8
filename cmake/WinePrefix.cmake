# Makes the private Wine prefix the tests run in, once per build folder.
if(EXISTS ${PREFIX}/.tolvane-ready)
  return()
endif()
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  # A prefix takes about 700 MB, so the message says how much disk is left.
  get_filename_component(parent ${PREFIX} DIRECTORY)
  execute_process(COMMAND df -h ${parent} OUTPUT_VARIABLE disk ERROR_QUIET)
  message(FATAL_ERROR "wineboot failed: ${rc}\n${out}\n${disk}")
endif()
# Without a window manager Wine waits about 2 s on every hidden top-level window unless unmanaged.
execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f OUTPUT_QUIET ERROR_QUIET)
# A crashing test must fail, not wait for someone to close Wine's crash dialog.
execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f OUTPUT_QUIET ERROR_QUIET)
file(TOUCH ${PREFIX}/.tolvane-ready)
