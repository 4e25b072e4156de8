#pragma once
// Names that must be drawn exactly as written: an ampersand in a name is no mnemonic. Every
// control that draws a name from the configuration goes through this one table; each compares
// what it shows, by pixels, with the name drawn with DT_NOPREFIX (tests/controls/Printed.h).
struct WrittenName
{
    const char* why;
    const wchar_t* text;
};

inline const WrittenName kWrittenNames[] = {
    {"an ampersand inside a word", L"R&D"},
    {"an ampersand alone", L"&"},
    {"a doubled ampersand", L"a&&b"},
    {"three ampersands", L"&&&"},
};
