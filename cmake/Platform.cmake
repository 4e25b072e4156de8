# Compiler settings shared by every target: Unicode Win32 for Windows 7 and later, static runtime.
add_library(tolvane_platform INTERFACE)
target_compile_definitions(tolvane_platform INTERFACE
  UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX STRICT)
target_include_directories(tolvane_platform INTERFACE ${CMAKE_SOURCE_DIR})

if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  target_compile_options(tolvane_platform INTERFACE /W4 /permissive- /utf-8 /EHsc)
  # The resource script carries the manifest; the linker must not add a second one.
  target_link_options(tolvane_platform INTERFACE /MANIFEST:NO)
else()
  target_compile_options(tolvane_platform INTERFACE -Wall -Wextra -municode)
  target_link_options(tolvane_platform INTERFACE -municode -static -static-libgcc -static-libstdc++)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

if(NOT MSVC)
  find_program(TOLVANE_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
endif()

# XmlLite, loaded when first used like the libraries below; it ships no MinGW import library,
# so its delay-load library is made from its export list.
if(MSVC)
  add_library(xmllite INTERFACE)
  target_link_libraries(xmllite INTERFACE xmllite.lib delayimp.lib)
  target_link_options(xmllite INTERFACE /DELAYLOAD:xmllite.dll)
else()
  set(_xmllite_lib ${CMAKE_BINARY_DIR}/libxmllite_delayed.a)
  add_custom_command(OUTPUT ${_xmllite_lib}
    COMMAND ${TOLVANE_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/cmake/xmllite.def -y ${_xmllite_lib}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/xmllite.def
    COMMENT "Generating the XmlLite delay-load library")
  add_custom_target(xmllite_importlib DEPENDS ${_xmllite_lib})
  add_library(xmllite STATIC IMPORTED GLOBAL)
  set_target_properties(xmllite PROPERTIES IMPORTED_LOCATION ${_xmllite_lib})
  add_dependencies(xmllite xmllite_importlib)
endif()

# tolvane_delay_load(<name>) defines tolvane_delayed_<name>: the system library <name>.dll,
# loaded when one of its functions is first called instead of when the program starts: for
# libraries only some paths need (a screen reader, a launch, an icon; COM, the common controls
# and themes for a window, which a second start of an open file never makes), and for every
# library that is not one of the system's known few, which Windows would otherwise look for
# beside the program first (the program loads them from the system folder, app/SystemLibraries).
function(tolvane_delay_load name)
  set(target tolvane_delayed_${name})
  if(MSVC)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${name}.lib delayimp.lib)
    target_link_options(${target} INTERFACE /DELAYLOAD:${name}.dll)
  else()
    find_library(_imports_${name} NAMES lib${name}.a ${name})
    if(NOT _imports_${name})
      message(FATAL_ERROR "no import library of ${name}")
    endif()
    set(_library ${CMAKE_BINARY_DIR}/lib${name}_delayed.a)
    add_custom_command(OUTPUT ${_library}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${TOLVANE_DLLTOOL} -DIMPORTS=${_imports_${name}}
              -DDLL=${name}.dll -DOUTPUT=${_library} -P ${CMAKE_SOURCE_DIR}/cmake/DelayImportLib.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/cmake/DelayImportLib.cmake
      COMMENT "Generating the delay-load import library of ${name}")
    add_custom_target(${target}_importlib DEPENDS ${_library})
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${_library})
    add_dependencies(${target} ${target}_importlib)
  endif()
endfunction()
tolvane_delay_load(oleacc)
tolvane_delay_load(oleaut32)
tolvane_delay_load(shell32)
tolvane_delay_load(comctl32)
tolvane_delay_load(uxtheme)
tolvane_delay_load(ole32)
tolvane_delay_load(version)

# Under Wine on Linux, CTest and benchmarks run the Windows programs through a private prefix.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TOLVANE_WINE NAMES wine wine64)
  set(TOLVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix used by the tests")
  if(TOLVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${TOLVANE_WINEPREFIX} WINEDEBUG=-all ${TOLVANE_WINE})
  endif()
endif()
