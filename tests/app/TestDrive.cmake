# Links a folder of the build into the test prefix as drive T:, for a program at a drive's root.
file(MAKE_DIRECTORY ${TARGET})
file(REMOVE ${PREFIX}/dosdevices/t:)
file(CREATE_LINK ${TARGET} ${PREFIX}/dosdevices/t: SYMBOLIC)
