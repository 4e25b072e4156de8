// The settings store against the real per-user registry of the test prefix, and the placement
// text against a real top-level window.
#include <windows.h>
#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "framework/Handles.h"

namespace
{
const wchar_t kScratchPath[] = L"Software\\Quenby Works\\Tolvane Tests";
const wchar_t kProgramPath[] = L"Software\\Quenby Works\\Tolvane";
const wchar_t kBackupPath[] = L"Software\\Quenby Works\\Tolvane Tests Backup";
const std::wstring kGoodPlacement = L"1,0,-1,-1,-1,-1,100,500,50,400";

// The scratch key is gone before and after the test that holds this.
struct ScratchKey
{
    ScratchKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchPath); }
    ~ScratchKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchPath); }
};

// The program's own key is set aside for the test and put back afterwards.
struct ProgramKeyAside
{
    ProgramKeyAside()
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kBackupPath);
        CRegKey program;
        if (program.Open(HKEY_CURRENT_USER, kProgramPath, KEY_READ) == ERROR_SUCCESS)
        {
            CRegKey backup;
            existed = backup.Create(HKEY_CURRENT_USER, kBackupPath, KEY_ALL_ACCESS) == ERROR_SUCCESS &&
                      ::RegCopyTreeW(program, nullptr, backup) == ERROR_SUCCESS;
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramPath);
    }
    ~ProgramKeyAside()
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProgramPath);
        if (!existed)
            return;
        CRegKey backup;
        CRegKey program;
        if (backup.Open(HKEY_CURRENT_USER, kBackupPath, KEY_READ) == ERROR_SUCCESS &&
            program.Create(HKEY_CURRENT_USER, kProgramPath, KEY_ALL_ACCESS) == ERROR_SUCCESS)
            ::RegCopyTreeW(backup, nullptr, program);
        backup.Close();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kBackupPath);
    }
    bool existed = false;
};

std::vector<BYTE> Bytes(const std::wstring& text)
{
    const BYTE* first = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(first, first + text.size() * sizeof(wchar_t));
}

std::vector<BYTE> Bytes(DWORD value)
{
    const BYTE* first = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(first, first + sizeof(value));
}

// Writes the first `count` bytes of `data`; the rest stays in the buffer so the registry cannot
// find a terminator there and add it.
void WriteRaw(const wchar_t* path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data, size_t count)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, path, KEY_WRITE));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(count)));
}

void WriteRaw(const wchar_t* path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
{
    WriteRaw(path, name, type, data, data.size());
}

struct RawValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

std::optional<RawValue> ReadRaw(const wchar_t* path, const wchar_t* name)
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, path, KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue value;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(bytes);
    if (::RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(bytes);
    return value;
}

// The three values as the program writes them.
void ExpectStored(const wchar_t* path, DWORD page, DWORD exitOnCommand, const std::wstring& placement)
{
    const std::optional<RawValue> storedPage = ReadRaw(path, L"LastOpenedPage");
    const std::optional<RawValue> storedExit = ReadRaw(path, L"ExitOnCommand");
    const std::optional<RawValue> storedPlacement = ReadRaw(path, L"WindowPlacement");
    ASSERT_TRUE(storedPage && storedExit && storedPlacement);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), storedPage->type);
    EXPECT_EQ(Bytes(page), storedPage->data);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), storedExit->type);
    EXPECT_EQ(Bytes(exitOnCommand), storedExit->data);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), storedPlacement->type);
    EXPECT_EQ(Bytes(placement + L'\0'), storedPlacement->data);
}

class CExposedSettings : public CSettings
{
public:
    using CSettings::Serialize;
};
} // namespace

TEST(Settings, FirstRunGivesDefaultsAndSavedValuesComeBack)
{
    ScratchKey scratch;
    // Ten numbers of the greatest width: longer than the first read takes.
    const std::wstring widest = L"-2147483648,-2147483648,-2147483648,-2147483648,-2147483648,"
                                L"-2147483648,-2147483648,-2147483648,-2147483648,-2147483648";

    CSettings settings;
    settings.Init(HKEY_CURRENT_USER, kScratchPath);
    settings.LastOpenedPage = 7;
    settings.ExitOnCommand = 1;
    settings.WindowPlacement = L"stale";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, settings.Load());
    EXPECT_EQ(0u, settings.LastOpenedPage);
    EXPECT_EQ(0u, settings.ExitOnCommand);
    EXPECT_EQ(L"", settings.WindowPlacement);

    settings.LastOpenedPage = 3;
    settings.ExitOnCommand = 1;
    settings.WindowPlacement = widest;
    ASSERT_EQ(ERROR_SUCCESS, settings.Save());
    ExpectStored(kScratchPath, 3, 1, widest);

    CSettings reloaded;
    reloaded.Init(HKEY_CURRENT_USER, kScratchPath);
    EXPECT_EQ(ERROR_SUCCESS, reloaded.Load());
    EXPECT_EQ(3u, reloaded.LastOpenedPage);
    EXPECT_EQ(1u, reloaded.ExitOnCommand);
    EXPECT_EQ(widest, reloaded.WindowPlacement);
}

TEST(Settings, UseCountsBelongToTheirFileAndAreWrittenOnlyOnceCounted)
{
    ScratchKey scratch;
    const std::wstring countsPath = std::wstring(kScratchPath) + L"\\UseCounts";
    const std::wstring file = L"C:\\Files\\Work.xml";
    const uint64_t button = CUseCounts::KeyOf(L"Notepad", L"notepad.exe");
    const auto settingsFor = [&](const std::wstring& pageFile) {
        auto settings = std::make_unique<CSettings>();
        settings->Init(HKEY_CURRENT_USER, kScratchPath);
        settings->SetPageFile(pageFile);
        settings->Load();
        return settings;
    };

    auto work = settingsFor(file);
    ASSERT_EQ(ERROR_SUCCESS, work->Save());
    EXPECT_FALSE(ReadRaw(countsPath.c_str(), file.c_str())) << "nothing counted, nothing written";
    work->UseCounts.Count(button, CUseCounts::Now());
    ASSERT_EQ(ERROR_SUCCESS, work->Save());
    const std::optional<RawValue> stored = ReadRaw(countsPath.c_str(), file.c_str());
    ASSERT_TRUE(stored) << "a value named after the file";
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), stored->type);
    EXPECT_FALSE(ReadRaw(countsPath.c_str(), L"")) << "not the one of the file beside the program";

    EXPECT_GT(settingsFor(file)->UseCounts.RankOf(button), 0) << "read back";
    EXPECT_TRUE(settingsFor(L"C:\\Files\\Other.xml")->UseCounts.Empty()) << "another file's are its own";
    auto beside = settingsFor(L"");
    EXPECT_TRUE(beside->UseCounts.Empty());
    beside->UseCounts.Count(button, CUseCounts::Now());
    ASSERT_EQ(ERROR_SUCCESS, beside->Save());
    EXPECT_TRUE(ReadRaw(countsPath.c_str(), L"")) << "the file beside the program: the subkey's default value";

    // At most so many files keep counts: the one counted longest ago goes, never the one saved.
    for (DWORD i = 0; i < CSettings::kMostCountedFiles; ++i)
    {
        CUseCounts counts;
        counts.Count(button, 1000 + i);
        const std::vector<unsigned char> bytes = counts.ToBytes();
        WriteRaw(countsPath.c_str(), (L"C:\\Old\\" + std::to_wstring(i) + L".xml").c_str(), REG_BINARY,
                 std::vector<BYTE>(bytes.begin(), bytes.end()));
    }
    work->UseCounts.Count(button, CUseCounts::Now());
    ASSERT_EQ(ERROR_SUCCESS, work->Save());
    CRegKey counts;
    ASSERT_EQ(ERROR_SUCCESS, counts.Open(HKEY_CURRENT_USER, countsPath.c_str(), KEY_READ));
    DWORD values = 0;
    ::RegQueryInfoKeyW(counts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    EXPECT_EQ(CSettings::kMostCountedFiles, values);
    EXPECT_TRUE(ReadRaw(countsPath.c_str(), file.c_str()));
    EXPECT_FALSE(ReadRaw(countsPath.c_str(), L"C:\\Old\\0.xml")) << "counted longest ago";
    EXPECT_FALSE(ReadRaw(countsPath.c_str(), L"C:\\Old\\1.xml"));
    EXPECT_TRUE(ReadRaw(countsPath.c_str(), L"C:\\Old\\2.xml"));
}

TEST(Settings, SeededExitOnCommandLoadsAlone)
{
    ScratchKey scratch;
    WriteRaw(kScratchPath, L"ExitOnCommand", REG_DWORD, Bytes(DWORD{1}));

    CSettings settings;
    settings.Init(HKEY_CURRENT_USER, kScratchPath);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, settings.Load()); // the missing text is reported
    EXPECT_EQ(0u, settings.LastOpenedPage);
    EXPECT_EQ(1u, settings.ExitOnCommand);
    EXPECT_EQ(L"", settings.WindowPlacement);
}

TEST(Settings, UnusableValuesGiveDefaultsAndSaveWritesSoundOnes)
{
    const std::wstring longText = kGoodPlacement + L" " + std::wstring(150, L'x');
    const std::wstring hugeText(512 * 1024, L'1');
    std::vector<BYTE> huge = Bytes(hugeText + L'\0');
    std::vector<BYTE> unterminated = Bytes(kGoodPlacement + L"X");
    std::vector<BYTE> odd = Bytes(kGoodPlacement + L"XX");
    std::vector<BYTE> qword(8, 0);
    qword[0] = 1;

    struct Case
    {
        const char* name;
        const wchar_t* value;
        DWORD type;
        std::vector<BYTE> data;
        size_t count; // bytes written from data
        DWORD page;
        DWORD exitOnCommand;
        std::wstring placement;
    };
    const size_t goodBytes = kGoodPlacement.size() * sizeof(wchar_t);
    const Case cases[] = {
        {"page stored as a string", L"LastOpenedPage", REG_SZ, Bytes(std::wstring(L"1", 2)), 4, 0, 1, kGoodPlacement},
        {"page of two bytes", L"LastOpenedPage", REG_BINARY, {5, 0}, 2, 0, 1, kGoodPlacement},
        {"auto close of eight bytes", L"ExitOnCommand", REG_QWORD, qword, 8, 2, 0, kGoodPlacement},
        {"auto close as four binary bytes", L"ExitOnCommand", REG_BINARY, Bytes(DWORD{1}), 4, 2, 1, kGoodPlacement},
        {"page as four binary bytes", L"LastOpenedPage", REG_BINARY, Bytes(DWORD{3}), 4, 3, 1, kGoodPlacement},
        {"placement stored as binary", L"WindowPlacement", REG_BINARY, Bytes(kGoodPlacement + L'\0'),
         goodBytes + 2, 2, 1, L""},
        {"placement of one megabyte", L"WindowPlacement", REG_SZ, huge, huge.size(), 2, 1, hugeText},
        {"placement as an expandable string", L"WindowPlacement", REG_EXPAND_SZ, Bytes(kGoodPlacement + L'\0'),
         goodBytes + 2, 2, 1, kGoodPlacement},
        {"placement as a list of strings", L"WindowPlacement", REG_MULTI_SZ,
         Bytes(kGoodPlacement + std::wstring(L"\0second\0\0", 10)), goodBytes + 20, 2, 1, kGoodPlacement},
        {"placement as a number", L"WindowPlacement", REG_DWORD, Bytes(DWORD{1}), 4, 2, 1, L""},
        {"placement without a terminator", L"WindowPlacement", REG_SZ, unterminated, goodBytes, 2, 1,
         kGoodPlacement},
        {"placement of an odd byte count", L"WindowPlacement", REG_SZ, odd, goodBytes + 1, 2, 1, kGoodPlacement},
        {"placement longer than the first read", L"WindowPlacement", REG_SZ, Bytes(longText + L'\0'),
         (longText.size() + 1) * 2, 2, 1, longText},
        {"placement with a null inside", L"WindowPlacement", REG_SZ, Bytes(std::wstring(L"1,2\0rest", 9)), 18, 2, 1,
         L"1,2"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchKey scratch;
        WriteRaw(kScratchPath, L"LastOpenedPage", REG_DWORD, Bytes(DWORD{2}));
        WriteRaw(kScratchPath, L"ExitOnCommand", REG_DWORD, Bytes(DWORD{1}));
        WriteRaw(kScratchPath, L"WindowPlacement", REG_SZ, Bytes(kGoodPlacement + L'\0'));
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kScratchPath, c.value); // no leftover of a longer type
        WriteRaw(kScratchPath, c.value, c.type, c.data, c.count);

        CSettings settings;
        settings.Init(HKEY_CURRENT_USER, kScratchPath);
        settings.LastOpenedPage = 9;
        settings.ExitOnCommand = 9;
        settings.Load();
        EXPECT_EQ(c.page, settings.LastOpenedPage);
        EXPECT_EQ(c.exitOnCommand, settings.ExitOnCommand);
        EXPECT_EQ(c.placement, settings.WindowPlacement);

        ASSERT_EQ(ERROR_SUCCESS, settings.Save());
        ExpectStored(kScratchPath, c.page, c.exitOnCommand, c.placement);
    }
}

TEST(Settings, FailedWriteStopsTheSave)
{
    ScratchKey scratch;
    WriteRaw(kScratchPath, L"LastOpenedPage", REG_DWORD, Bytes(DWORD{2}));

    CExposedSettings settings;
    settings.Init(HKEY_CURRENT_USER, kScratchPath);
    settings.LastOpenedPage = 5;
    settings.ExitOnCommand = 1;
    settings.WindowPlacement = kGoodPlacement;
    CRegKey readOnly;
    ASSERT_EQ(ERROR_SUCCESS, readOnly.Open(HKEY_CURRENT_USER, kScratchPath, KEY_READ));
    EXPECT_EQ(ERROR_ACCESS_DENIED, settings.Serialize(readOnly, true, false));

    const std::optional<RawValue> page = ReadRaw(kScratchPath, L"LastOpenedPage");
    ASSERT_TRUE(page);
    EXPECT_EQ(Bytes(DWORD{2}), page->data);
    EXPECT_FALSE(ReadRaw(kScratchPath, L"ExitOnCommand"));
    EXPECT_FALSE(ReadRaw(kScratchPath, L"WindowPlacement"));
}

TEST(Settings, KeyPathIsFormattedOnlyWithArguments)
{
    ScratchKey scratch;
    CSettings formatted;
    formatted.Init(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane Tests\\%ls %d", L"Run", 7);
    ASSERT_EQ(ERROR_SUCCESS, formatted.Save());
    EXPECT_TRUE(ReadRaw(L"Software\\Quenby Works\\Tolvane Tests\\Run 7", L"LastOpenedPage"));

    CSettings literal;
    literal.Init(HKEY_CURRENT_USER, L"Software\\Quenby Works\\Tolvane Tests\\100%s%n");
    ASSERT_EQ(ERROR_SUCCESS, literal.Save());
    EXPECT_TRUE(ReadRaw(L"Software\\Quenby Works\\Tolvane Tests\\100%s%n", L"LastOpenedPage"));
}

TEST(Settings, ProcessWideInstanceLoadsTheProgramKeyOnce)
{
    ProgramKeyAside aside;
    WriteRaw(kProgramPath, L"LastOpenedPage", REG_DWORD, Bytes(DWORD{2}));
    WriteRaw(kProgramPath, L"ExitOnCommand", REG_DWORD, Bytes(DWORD{1}));
    WriteRaw(kProgramPath, L"WindowPlacement", REG_SZ, Bytes(kGoodPlacement + L'\0'));

    CSettings& settings = GetSettings();
    EXPECT_EQ(2u, settings.LastOpenedPage);
    EXPECT_EQ(1u, settings.ExitOnCommand);
    EXPECT_EQ(kGoodPlacement, settings.WindowPlacement);

    settings.LastOpenedPage = 4; // in memory only
    EXPECT_EQ(&settings, &GetSettings());
    EXPECT_EQ(4u, GetSettings().LastOpenedPage);
}

namespace
{
// A real top-level window, destroyed with the test.
struct TestWindow
{
    TestWindow()
        : window(::CreateWindowExW(0, L"STATIC", L"Placement", WS_OVERLAPPEDWINDOW, 200, 150, 400, 300, nullptr,
                                   nullptr, nullptr, nullptr))
    {
    }
    ~TestWindow()
    {
        if (window)
            ::DestroyWindow(window);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND window;
};

RECT NormalRect(HWND window)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(window, &placement);
    return placement.rcNormalPosition;
}

// The stored order: left, right, top, bottom.
std::wstring RectText(const RECT& r)
{
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.right) + L"," + std::to_wstring(r.top) + L"," +
           std::to_wstring(r.bottom);
}

} // namespace

// Beside RECT's own namespace, where the assertions look for them.
static bool operator==(const RECT& a, const RECT& b)
{
    return ::EqualRect(&a, &b) != FALSE;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

TEST(WindowPlacement, TextIsAppliedOnlyWhenWellFormedAndOnAMonitor)
{
    TestWindow test;
    ASSERT_TRUE(test.window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(test.window, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT& m = monitor.rcMonitor;
    const int virtualRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);

    const std::wstring head = L"1,0,-1,-1,-1,-1,";
    const RECT inside{100, 50, 500, 400};
    const RECT offEveryMonitor{virtualRight, m.top + 50, virtualRight + 300, m.top + 350};
    const RECT onePixel{m.right - 1, m.bottom - 1, m.right + 299, m.bottom + 299};
    const RECT baseline{200, 150, 600, 450};
    const RECT fortyPixels{m.right - 40, m.top + 100, m.right + 260, m.top + 400};
    const RECT captionAbove{m.left + 100, m.top - 100, m.left + 500, m.top + 300};

    struct Case
    {
        const char* name;
        std::wstring text;
        bool applies;
        RECT normal;
    };
    const Case cases[] = {
        {"ten numbers", head + RectText(inside), true, inside},
        {"blanks and signs before numbers", L" 1,\t+0, -1,-1,-1,-1,100,500,50,400", true, inside},
        {"text after the tenth number", head + RectText(inside) + L"; more", true, inside},
        {"an eleventh number", head + RectText(inside) + L",77", true, inside},
        {"leading zeros", head + L"0000000000000000000100,500,50,400", true, inside},
        {"the 32-bit extremes", L"1,0,-2147483648,-2147483648,2147483647,2147483647,100,500,50,400", true, inside},
        {"caption 40 pixels on the monitor", head + RectText(fortyPixels), true, fortyPixels},
        {"one pixel on a monitor: the caption cannot be reached", head + RectText(onePixel), false, baseline},
        {"caption above the monitor", head + RectText(captionAbove), false, baseline},
        {"the 32-bit extremes as the normal rectangle",
         L"1,0,-1,-1,-1,-1,-2147483648,2147483647,-2147483648,2147483647", false, baseline},
        {"from -30000 to 1 both ways", L"1,0,-1,-1,-1,-1,-30000,1,-30000,1", false, baseline},
        {"minimised, returning inside", L"2,0,-1,-1,-1,-1," + RectText(inside), true, inside},
        {"minimised, returning off every monitor", L"2,0,-1,-1,-1,-1," + RectText(onePixel), false, baseline},
        {"empty", L"", false, baseline},
        {"nine numbers", L"1,0,-1,-1,-1,-1,100,500,50", false, baseline},
        {"a blank before a comma", L"1 ,0,-1,-1,-1,-1,100,500,50,400", false, baseline},
        {"letters", L"1,0,-1,-1,x,-1,100,500,50,400", false, baseline},
        {"a sign without digits", L"1,0,-,-1,-1,-1,100,500,50,400", false, baseline},
        {"above the 32-bit range", head + L"2147483648,500,50,400", false, baseline},
        {"below the 32-bit range", head + L"100,500,-2147483649,400", false, baseline},
        {"far beyond the 32-bit range", head + L"100,99999999999999999999999,50,400", false, baseline},
        {"off every monitor", head + RectText(offEveryMonitor), false, baseline},
        {"left beyond right", head + L"500,100,50,400", false, baseline},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CWindowPlacement(test.window).ApplyText(head + RectText(baseline)));
        EXPECT_EQ(c.applies, CWindowPlacement(test.window).ApplyText(c.text));
        EXPECT_EQ(c.normal, NormalRect(test.window));
        if (!c.applies)
        {
            EXPECT_FALSE(::IsIconic(test.window));
        }
    }
}

TEST(WindowPlacement, TextRestoresTheNormalRectangle)
{
    TestWindow test;
    ASSERT_TRUE(test.window);
    ::ShowWindow(test.window, SW_SHOWNORMAL);
    ASSERT_TRUE(::SetWindowPos(test.window, nullptr, 130, 70, 420, 330, SWP_NOZORDER | SWP_NOACTIVATE));
    const RECT saved = NormalRect(test.window);

    const std::wstring text = CWindowPlacement(test.window).ToText();
    EXPECT_EQ(0u, text.find(L"1,")); // shown normally
    const std::wstring ending = L"," + RectText(saved);
    ASSERT_GT(text.size(), ending.size());
    EXPECT_EQ(ending, text.substr(text.size() - ending.size()));

    ASSERT_TRUE(::SetWindowPos(test.window, nullptr, 300, 200, 250, 150, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(CWindowPlacement(test.window).ApplyText(text));
    EXPECT_EQ(saved, NormalRect(test.window));
    RECT shown{};
    ::GetWindowRect(test.window, &shown);
    EXPECT_EQ(saved.right - saved.left, shown.right - shown.left);
    EXPECT_EQ(saved.bottom - saved.top, shown.bottom - shown.top);
}

TEST(WindowPlacement, NoTextForAWindowThatIsGone)
{
    HWND gone = nullptr;
    {
        TestWindow test;
        gone = test.window;
    }
    EXPECT_EQ(L"", CWindowPlacement(gone).ToText());
    EXPECT_FALSE(CWindowPlacement(gone).ApplyText(kGoodPlacement));
}

TEST(WindowPlacement, NormalRectangleIsComparedWithWorkAreasInItsOwnCoordinates)
{
    // Screen coordinates; the normal rectangles are in work-area coordinates, which start at
    // the corner of the work area.
    const MonitorArea plain{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
    const MonitorArea taskbarLeft{{0, 0, 1280, 1024}, {200, 0, 1280, 1024}};
    const MonitorArea taskbarTop{{0, 0, 1280, 1024}, {0, 60, 1280, 1024}};
    const MonitorArea secondLeft{{-1024, 0, 0, 768}, {-1024, 0, 0, 728}};

    struct Case
    {
        const char* name;
        std::vector<MonitorArea> monitors;
        RECT normal;
        bool meets;
    };
    const Case cases[] = {
        {"inside, no taskbar", {plain}, {100, 100, 500, 400}, true},
        {"right edge of the screen, no taskbar", {plain}, {1270, 100, 1600, 400}, true},
        {"taskbar on the left: window at the right of the screen", {taskbarLeft}, {1000, 100, 1070, 400}, true},
        {"taskbar on the left: beyond the screen's right edge", {taskbarLeft}, {1090, 100, 1400, 400}, false},
        {"taskbar on the top: window at the bottom of the screen", {taskbarTop}, {100, 930, 500, 1200}, true},
        {"taskbar on the top: below the screen", {taskbarTop}, {100, 970, 500, 1200}, false},
        {"second monitor on the left", {plain, secondLeft}, {-900, 100, -500, 400}, true},
        {"left of the second monitor", {plain, secondLeft}, {-1400, 100, -1030, 400}, false},
        {"no monitors", {}, {100, 100, 500, 400}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.meets, NormalRectMeetsWorkArea(c.normal, c.monitors)) << c.name;
}

TEST(WindowPlacement, CaptionMustLieOnAWorkAreaToBeReached)
{
    const std::vector<MonitorArea> monitors = {{{0, 0, 1280, 1024}, {0, 40, 1280, 1024}}};
    const int caption = 24;
    struct Case
    {
        const char* name;
        RECT window;
        bool reachable;
    };
    const Case cases[] = {
        {"inside", {100, 100, 500, 400}, true},
        {"32 pixels at the right edge", {1248, 100, 1600, 400}, true},
        {"31 pixels at the right edge", {1249, 100, 1600, 400}, false},
        {"32 pixels at the left edge", {-300, 100, 32, 400}, true},
        {"caption under the taskbar", {100, 10, 500, 400}, false},
        {"half the caption on the work area", {100, 28, 500, 400}, true},
        {"caption below the screen", {100, 1020, 500, 1300}, false},
        {"where the system puts a huge rectangle", {-32768, -32768, -32656, -32741}, false},
        {"wider than the screen", {-5000, 100, 5000, 400}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reachable, CaptionIsReachable(c.window, caption, monitors)) << c.name;
}

TEST(WindowPlacement, ReachIsJudgedAtTheSizeTheSystemWillGive)
{
    const std::vector<MonitorArea> plain = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}};
    const std::vector<MonitorArea> taskbarLeft = {{{0, 0, 1280, 1024}, {200, 0, 1280, 1024}}};
    const SIZE minimum{400, 300}, maximum{1300, 1050};
    const int caption = 24;
    struct Case
    {
        const char* name;
        std::vector<MonitorArea> monitors;
        RECT normal;
        bool reachable;
    };
    const Case cases[] = {
        {"inside", plain, {100, 100, 500, 400}, true},
        {"narrower than the minimum, grown onto the screen", plain, {-10, 100, 10, 400}, true},
        {"wider than the maximum, cut off the screen", plain, {-5000, 100, 5000, 400}, false},
        {"the 32-bit extremes", plain, {LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX}, false},
        {"from -30000 to 1", plain, {-30000, -30000, 1, 1}, false},
        {"at the far end of the coordinates", plain, {LONG_MAX - 10, 100, LONG_MAX, 400}, false},
        {"one pixel at the right edge", plain, {1279, 100, 1679, 400}, false},
        {"taskbar on the left: 40 pixels of caption once moved past it", taskbarLeft, {1040, 100, 1440, 400}, true},
        {"taskbar on the left: moved past it off the screen", taskbarLeft, {1060, 100, 1460, 400}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reachable, NormalRectIsReachable(c.normal, minimum, maximum, caption, c.monitors)) << c.name;
}

TEST(WindowPlacement, WhatAGreaterScaleGrowsStaysOnTheWorkArea)
{
    // 1920 x 1080 with a taskbar of 40 at the bottom; a second screen to the left, its taskbar on top.
    const std::vector<MonitorArea> screens = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                              {{-1280, 0, 0, 1024}, {-1280, 40, 0, 1024}}};
    const SIZE bigger{1245, 1016}, unbounded{100000, 100000};
    struct Case
    {
        const char* name;
        RECT normal;
        SIZE minimum;
        RECT expected;
    };
    const Case cases[] = {
        {"its own size: stays", {224, 154, 1056, 871}, {400, 300}, {224, 154, 1056, 871}},
        {"grown within the work area: stays", {10, 10, 842, 727}, bigger, {10, 10, 1255, 1026}},
        {"grown past the bottom: back up", {224, 154, 1056, 871}, bigger, {224, 24, 1469, 1040}},
        {"grown past the right: back left", {1500, 0, 1800, 717}, bigger, {675, 0, 1920, 1016}},
        {"already past the bottom: back by what it grew only", {224, 600, 1056, 1317}, {832, 817}, {224, 500, 1056, 1317}},
        {"grown beyond the work area: at its top", {0, 100, 832, 817}, {832, 1100}, {0, 0, 832, 1100}},
        {"on the second screen, below its taskbar", {-1000, 300, -500, 700}, {500, 1000}, {-1000, 0, -500, 1000}},
        {"its corner on no screen: not moved", {5000, 154, 5832, 871}, bigger, {5000, 154, 6245, 1170}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GrownRectKeptOnWorkArea(c.normal, c.minimum, unbounded, screens)) << c.name;
}

TEST(WindowPlacement, AWindowOpeningOverAnotherCascadesOnTheWorkArea)
{
    const RECT work{0, 0, 1920, 1040};
    const SIZE size{832, 717}, tooLarge{2000, 1100};
    constexpr int kStep = 30;
    struct Case
    {
        const char* name;
        POINT corner;
        SIZE size;
        std::vector<POINT> others;
        POINT expected;
    } const cases[] = {
        {"no other window", {544, 161}, size, {}, {544, 161}},
        {"others elsewhere", {544, 161}, size, {{0, 0}, {545, 161}}, {544, 161}},
        {"one at its corner: a step down and right", {544, 161}, size, {{544, 161}}, {574, 191}},
        {"one at the corner a step gives too: two steps", {544, 161}, size, {{574, 191}, {544, 161}}, {604, 221}},
        {"a step past the bottom: the work area's top left", {544, 300}, size, {{544, 300}}, {0, 0}},
        {"a step past the right, the top left taken: a step from there", {1088, 10}, size, {{1088, 10}, {0, 0}}, {30, 30}},
        {"larger than the work area: its top left", {0, 0}, tooLarge, {{0, 0}}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const POINT corner = CascadedCorner(c.corner, c.size, c.others, kStep, work);
        EXPECT_EQ(c.expected.x, corner.x);
        EXPECT_EQ(c.expected.y, corner.y);
    }
}
