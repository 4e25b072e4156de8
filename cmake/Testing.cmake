# One CTest entry per test executable: a Wine start is expensive, so each runs all its cases at once.
# Every test needs the Wine prefix made and its server started first, and the server ended last.
if(CMAKE_CROSSCOMPILING AND TOLVANE_WINE)
  add_test(NAME wine_prefix
           COMMAND ${CMAKE_COMMAND} -DWINE=${TOLVANE_WINE} -DPREFIX=${TOLVANE_WINEPREFIX}
                   -P ${CMAKE_SOURCE_DIR}/cmake/WinePrefix.cmake)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  get_filename_component(_wine_dir ${TOLVANE_WINE} DIRECTORY)
  find_program(TOLVANE_WINESERVER NAMES wineserver HINTS ${_wine_dir} /usr/lib/wine)
  add_test(NAME wine_server_start
           COMMAND ${CMAKE_COMMAND} -DWINE=${TOLVANE_WINE} -DWINESERVER=${TOLVANE_WINESERVER}
                   -DPREFIX=${TOLVANE_WINEPREFIX} -P ${CMAKE_SOURCE_DIR}/cmake/WineServerStart.cmake)
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine DEPENDS wine_prefix TIMEOUT 120)
  add_test(NAME wine_server_stop
           COMMAND ${CMAKE_COMMAND} -DWINESERVER=${TOLVANE_WINESERVER} -DPREFIX=${TOLVANE_WINEPREFIX}
                   -P ${CMAKE_SOURCE_DIR}/cmake/WineServerStop.cmake)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# tolvane_add_test(<name> SOURCES ... [LIBRARIES ...] [RESOURCES] [NEEDS_PROGRAM] [REGISTRY] [DESKTOP]
#                  [OWN_PREFIX] [TIMEOUT s])
#   RESOURCES links the program's resources (dialog templates, icons, version, manifest).
#   NEEDS_PROGRAM builds Tolvane.exe first and copies it beside the test, for tests that start it.
#   REGISTRY: the test uses Tolvane's registry key, so such tests never run at the same time.
#   DESKTOP: the test shows windows. The display has one foreground window and one keyboard focus:
#   a window another test shows takes them, and the system closes an open menu when its window
#   loses them, so such tests never run at the same time either.
#   OWN_PREFIX: the test runs in a Wine prefix (and server) of its own, for configurations large
#   enough to matter to a shared server's window table; its registry is its own too.
function(tolvane_add_test name)
  cmake_parse_arguments(T "RESOURCES;NEEDS_PROGRAM;REGISTRY;DESKTOP;OWN_PREFIX" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest tolvane_platform)
  if(T_RESOURCES)
    target_link_libraries(${name} PRIVATE tolvane_resources)
  endif()
  set(_fixture wine)
  if(T_OWN_PREFIX AND CMAKE_CROSSCOMPILING AND TOLVANE_WINE)
    set(_prefix ${CMAKE_BINARY_DIR}/wineprefix-${name})
    set(_fixture wine_${name})
    add_test(NAME ${name}_prefix
             COMMAND ${CMAKE_COMMAND} -DWINE=${TOLVANE_WINE} -DPREFIX=${_prefix}
                     -P ${CMAKE_SOURCE_DIR}/cmake/WinePrefix.cmake)
    set_tests_properties(${name}_prefix PROPERTIES FIXTURES_SETUP ${_fixture} TIMEOUT 300)
    add_test(NAME ${name}_server_stop
             COMMAND ${CMAKE_COMMAND} -DWINESERVER=${TOLVANE_WINESERVER} -DPREFIX=${_prefix}
                     -P ${CMAKE_SOURCE_DIR}/cmake/WineServerStop.cmake)
    set_tests_properties(${name}_server_stop PROPERTIES FIXTURES_CLEANUP ${_fixture})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${_prefix} WINEDEBUG=-all ${TOLVANE_WINE}
                     $<TARGET_FILE:${name}> --gtest_color=no)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "TOLVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
  if(T_NEEDS_PROGRAM)
    add_dependencies(${name} Tolvane)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Tolvane> $<TARGET_FILE_DIR:${name}>)
  endif()
  if(T_REGISTRY)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK tolvane_registry)
  endif()
  if(T_DESKTOP)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK tolvane_desktop)
  endif()
  if(CMAKE_CROSSCOMPILING AND TOLVANE_WINE)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${_fixture})
  endif()
endfunction()
