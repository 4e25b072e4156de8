#pragma once
// The configuration file's bytes made fit for the XML parser: encodings it may not read are
// converted first, and text that is not what the file says it is ends the input there.
#include <string>
#include "config/ReadStop.h"

struct CPreparedInput
{
    std::string bytes;         // what the parser reads
    bool changed = false;      // bytes differ from the file's
    bool nothingToRead = false;  // no element can follow: not handed to the parser at all
    std::wstring encoding;     // as named in the XML declaration, empty when none is named
    CReadStop stop;            // where the text stops being readable: the input ends there
};

CPreparedInput PrepareInput(std::string fileBytes);
