# The release archive, Tolvane-<version>-win64.zip: the program, the example configuration
# and the documentation. Tolvane is portable: no installer.
install(TARGETS Tolvane RUNTIME DESTINATION .)
install(FILES examples/Tolvane.xml README.md docs/configuration.md docs/tolvane.xsd DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tolvane)
set(CPACK_PACKAGE_VENDOR "Quenby Works")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_FILE_NAME "Tolvane-${PROJECT_VERSION}-win64")
include(CPack)
