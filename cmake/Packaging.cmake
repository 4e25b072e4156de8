# The release archive, Tolvane-<version>-win64.zip, laid out as the source tree is where the
# README points: the program with a working configuration beside it, README.md, and the docs/ and
# examples/ folders the README links to. No installer: Tolvane keeps no files of its own.
install(TARGETS Tolvane RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
# Beside the program, where a start without arguments looks for it; and where the README links.
install(FILES examples/Tolvane.xml DESTINATION .)
install(FILES examples/Tolvane.xml DESTINATION examples)
install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md" PATTERN "*.xsd")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tolvane)
set(CPACK_PACKAGE_VENDOR "Quenby Works")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_FILE_NAME "Tolvane-${PROJECT_VERSION}-win64")
include(CPack)
