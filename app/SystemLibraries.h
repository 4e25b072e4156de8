#pragma once

// Every library comes from the system folder. Windows looks for a library that is not one of
// its known few (oleacc, uxtheme, version and xmllite are not) beside the program first, so a
// portable Tolvane started from a downloads folder would load a version.dll planted there. The
// program therefore imports such libraries when first used, not at its start, and from this
// call on they, and every library loaded for them, are looked for in the system folder alone.
// One that cannot be loaded there (or lacks a function) gives Tolvane's own error box, and the
// program ends with -1, where it would otherwise end in a crash report.
//
// Called first thing, before any of those libraries is used.
void UseSystemLibrariesOnly();
