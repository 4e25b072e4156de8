#pragma once
// The configuration file's bytes made fit for the XML parser: encodings it may not read are
// converted to UTF-8 first, and text that is not what the file says it is ends the input there.
// Every line and column the parser names in what it is given is that of the file.
#include <string>
#include "config/ReadStop.h"

struct CPreparedInput
{
    std::string bytes;           // what the parser reads: UTF-8, or the ASCII its first line names
    size_t start = 0;            // where its text begins, after a byte order mark
    bool changed = false;        // bytes differ from the file's
    bool nothingToRead = false;  // no element can follow: not handed to the parser at all
    std::wstring encoding;       // as named in the XML declaration, empty when none is named
    // Why the text was read in another encoding than the declaration names; empty when it was not.
    std::wstring encodingConflict;
    CReadStop stop;              // where the text stops being readable: the input ends there
    // Markup the text leaves open at its end: what it is (L"the tag <Button>"), and where it opens.
    struct COpenMarkup
    {
        std::wstring what;
        unsigned line = 0;
        unsigned column = 0;
    } openAtEnd;
};

CPreparedInput PrepareInput(std::string fileBytes);

// A place the parser names, moved onto the line it lies on: inside an attribute value that
// runs over several lines the parser goes on counting columns past their ends.
void PlaceOnItsLine(const CPreparedInput& input, unsigned& line, unsigned& column);

// The name of the first end tag at or after the given place of the input, for a message; empty
// when there is none.
std::wstring EndTagAfter(const CPreparedInput& input, unsigned line, unsigned column);
