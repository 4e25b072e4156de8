// The configuration file's watcher on its own: which of a folder's reports name the file, and a
// share that does not answer while the window closes.
#include <windows.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>
#include "app/ConfigWatcher.h"
#include "framework/Handles.h"
#include "framework/MessageWindow.h"
#include "tests/config/SlowFileSystem.h"

namespace
{
constexpr UINT kChanged = WM_APP + 7;

// A folder's report naming each of `names`, as the system lays one out.
std::vector<DWORD> Report(const std::vector<std::wstring>& names)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const size_t start = bytes.size();
        const size_t length = offsetof(FILE_NOTIFY_INFORMATION, FileName) + names[i].size() * sizeof(wchar_t);
        bytes.resize(start + ((length + 3) & ~size_t{3}));
        auto& record = *reinterpret_cast<FILE_NOTIFY_INFORMATION*>(&bytes[start]);
        record.NextEntryOffset = i + 1 < names.size() ? static_cast<DWORD>(bytes.size() - start) : 0;
        record.Action = FILE_ACTION_MODIFIED;
        record.FileNameLength = static_cast<DWORD>(names[i].size() * sizeof(wchar_t));
        names[i].copy(record.FileName, names[i].size());
    }
    std::vector<DWORD> aligned((bytes.size() + 3) / 4);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(aligned.data()));
    return aligned;
}

std::wstring TempFolder()
{
    wchar_t temporary[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temporary);
    return temporary;
}

std::wstring ShortName(const std::wstring& path)
{
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    const std::wstring whole(shortPath, length);
    return whole.substr(whole.find_last_of(L'\\') + 1);
}

// Two files with long names in a folder of their own.
class WatchedFiles
{
public:
    WatchedFiles() : folder(TempFolder() + L"tolvane watched folder\\")
    {
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (const std::wstring& path : {file, other})
            std::ofstream((folder + path).c_str()) << "<Tolvane/>";
    }
    ~WatchedFiles()
    {
        for (const std::wstring& path : {file, other})
            ::DeleteFileW((folder + path).c_str());
        ::RemoveDirectoryW(folder.c_str());
    }

    const std::wstring folder;
    const std::wstring file = L"Tolvane launcher pages.xml";
    const std::wstring other = L"Tolvane launcher notes.xml";
};
}

// The system may name a file by its long or its short name, and gives a file renamed over
// another a short name of its own.
TEST(ConfigWatcher, AReportNamesTheFileByItsLongOrItsShortName)
{
    WatchedFiles files;
    const std::wstring shortName = ShortName(files.folder + files.file);
    ASSERT_NE(files.file, shortName) << "the file system gives short names";
    ASSERT_NE(std::wstring::npos, shortName.find(L'~'));
    struct Case { const char* name; std::vector<std::wstring> report; bool names; } cases[] = {
        {"the long name", {files.file}, true},
        {"in other letters", {L"TOLVANE LAUNCHER PAGES.XML"}, true},
        {"the short name", {shortName}, true},
        {"after another file's record", {files.other, shortName}, true},
        {"another file", {files.other}, false},
        {"another file's short name", {ShortName(files.folder + files.other)}, false},
        {"an editor's backup", {files.file + L"~"}, false},
        {"a file no longer there", {L"GONE~1.XML"}, false},
    };
    // However the window names the file, and known to the watcher or not: one whose thread
    // cannot yet look has learned nothing from the folder.
    for (const std::wstring& path : {files.folder + files.file, files.folder + shortName})
    {
        for (bool looking : {true, false})
        {
            std::unique_ptr<CSlowFileSystem> held = looking ? nullptr : std::make_unique<CSlowFileSystem>();
            const CConfigWatcher watcher(path, nullptr, kChanged);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + (looking ? "" : ", learned nothing") +
                             (path.find(L'~') != std::wstring::npos ? ", watched by its short name" : ""));
                std::vector<DWORD> report = Report(c.report);
                EXPECT_EQ(c.names, watcher.NamesTheFile(reinterpret_cast<const BYTE*>(report.data()),
                                                        static_cast<DWORD>(report.size() * sizeof(DWORD))));
            }
        }
    }
}

// Closing the window while the folder's share does not answer: the watcher's thread is held in
// the system's call, and the window must not wait for it.
TEST(ConfigWatcher, GoesAtOnceWhileItsShareDoesNotAnswerAndPostsNothingAfter)
{
    WatchedFiles files;
    int posted = 0;
    CMessageWindow window([&](UINT message, WPARAM, LPARAM) { return message == kChanged && ++posted; });
    ASSERT_TRUE(window);
    CSlowFileSystem share(std::chrono::seconds(20));
    auto watcher = std::make_unique<CConfigWatcher>(files.folder + files.file, window.Get(), kChanged);
    ASSERT_TRUE(CSlowFileSystem::WaitForACall());

    const ULONGLONG start = ::GetTickCount64();
    watcher.reset();
    EXPECT_LT(::GetTickCount64() - start, 2000u) << "closing waited for the share";

    // The share answers at last: the thread goes on its own, telling no one.
    share.LetGo();
    std::ofstream((files.folder + files.file).c_str()) << "<Tolvane><CommandPage name='Late'/></Tolvane>";
    const ULONGLONG until = ::GetTickCount64() + 1500;
    MSG msg;
    while (::GetTickCount64() < until)
    {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ::Sleep(20);
    }
    EXPECT_EQ(0, posted);
}
