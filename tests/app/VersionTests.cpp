// The version line: its composition, the program's own line read from its resource, and a
// module that has no version information.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "app/ModuleVersion.h"

namespace
{
const wchar_t kNoVersionModule[] = L"NoVersionModule.dll";
const std::wstring kCopyright = L"Copyright (C) 2014-2026 Quenby Works";
} // namespace

TEST(VersionLine, Composition)
{
    const std::wstring longest(120, L'c');
    // Cut in the middle of a surrogate pair: the half is dropped.
    const std::wstring pairs = std::wstring(84, L'p') + std::wstring(L"\xD83D\xDE00");

    struct Case
    {
        const char* name;
        unsigned major;
        // Padded to two digits but not cut to them: 5 gives 05, and 100 stays 100.
        unsigned minor;
        std::wstring copyright;
        std::wstring line;
    };
    // "Version 1.00. " takes 14 of the 99 characters a line may have, which leaves 85 of the 120
    // c's. In pairs the 85th unit is the first half of the surrogate pair, so just the 84 p's
    // stay.
    const Case cases[] = {
        {"minor 0", 1, 0, kCopyright, L"Version 1.00. " + kCopyright},
        {"minor 5", 1, 5, kCopyright, L"Version 1.05. " + kCopyright},
        {"minor 15", 2, 15, kCopyright, L"Version 2.15. " + kCopyright},
        {"minor 100", 3, 100, kCopyright, L"Version 3.100. " + kCopyright},
        {"largest numbers", 65535, 65535, L"", L"Version 65535.65535. "},
        {"no copyright", 1, 0, L"", L"Version 1.00. "},
        {"cut at 99 characters", 1, 0, longest, L"Version 1.00. " + longest.substr(0, 85)},
        {"no half character", 1, 0, pairs, L"Version 1.00. " + pairs.substr(0, 84)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, FormatVersion(c.major, c.minor, c.copyright));
    }
}

TEST(VersionLine, ProgramsOwnLine)
{
    // A missing line shows up as (none) in the failure message instead of throwing.
    EXPECT_EQ(L"Version 1.00. " + kCopyright, FormatVersionLine().value_or(L"(none)"));

    CModuleVersion version;
    ASSERT_TRUE(version.Read());
    // The file version is 1.0.2014.1025, two parts in each number with the first in the high half.
    // The product version below is another one, 1.0.0.1.
    EXPECT_EQ(0x00010000u, version.dwFileVersionMS);
    EXPECT_EQ((2014u << 16) | 1025u, version.dwFileVersionLS);
    EXPECT_EQ(L"Quenby Works", version.GetString(L"CompanyName"));
    EXPECT_EQ(L"1.0.0.1", version.GetString(L"ProductVersion"));
    EXPECT_EQ(L"", version.GetString(L"NoSuchKey"));
}

TEST(VersionLine, TheFileVersionNotTheProductVersion)
{
    EXPECT_EQ(L"Version 3.07. Versioned", FormatModuleVersionLine(L"VersionedModule.dll").value_or(L"(none)"));
}

TEST(VersionLine, NoLineWithoutVersionInformation)
{
    // The module must not be loaded beforehand, or the same check after the read could not show
    // that the read let it go again.
    ASSERT_EQ(nullptr, ::GetModuleHandleW(kNoVersionModule));
    EXPECT_FALSE(FormatModuleVersionLine(kNoVersionModule));
    EXPECT_EQ(nullptr, ::GetModuleHandleW(kNoVersionModule)) << "the module loaded for the read stays loaded";

    CModuleVersion version;
    EXPECT_EQ(L"", version.GetString(L"LegalCopyright")); // nothing read yet
    EXPECT_FALSE(version.Read(kNoVersionModule));
    // A failed read leaves the version fields at zero.
    EXPECT_EQ(0u, version.dwSignature);
    EXPECT_FALSE(version.Read(L"NoSuchModule.dll"));
}
