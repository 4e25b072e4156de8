#pragma once
// The version information of a module and the version line drawn by the main dialog.
#include <windows.h>
#include <optional>
#include <string>
#include <vector>

// The fixed record's fields are read directly on the object after a successful Read.
class CModuleVersion : public VS_FIXEDFILEINFO
{
public:
    CModuleVersion();
    virtual ~CModuleVersion() = default;
    CModuleVersion(const CModuleVersion&) = delete;
    CModuleVersion& operator=(const CModuleVersion&) = delete;

    // None means the program itself. A module that is not loaded yet is loaded for the read
    // only. True when the block carries a fixed record with the right signature.
    bool Read(const wchar_t* moduleName = nullptr);
    // The string under that key for the block's first translation; empty when there is none.
    std::wstring GetString(const wchar_t* key) const;

private:
    struct Translation
    {
        WORD language;
        WORD codePage;
    };

    std::vector<BYTE> versionData; // empty until Read has read a block
    Translation translation;
    std::wstring fileName;
};

// "Version <major>.<minor, two digits at least>. <copyright>", at most 99 characters.
std::wstring FormatVersion(unsigned major, unsigned minor, const std::wstring& copyright);
// The line for a module's file version and "LegalCopyright"; nothing without version information.
std::optional<std::wstring> FormatModuleVersionLine(const wchar_t* moduleName);
// The line for the program itself, read anew at every call.
std::optional<std::wstring> FormatVersionLine();
