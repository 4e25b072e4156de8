// The line a dropped file, folder or shortcut puts on the clipboard, read back as the
// configuration reader reads it: the button it makes must start what was dropped.
#include <windows.h>
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "app/ButtonLine.h"
#include "config/Config.h"
#include "framework/Handles.h"
#include "tests/app/TestShell.h"

namespace
{
std::wstring TempFolder()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    std::wstring path = folder;
    return path + L"tolvane-drop";
}

std::string Utf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

void WriteFile(const std::wstring& path, const std::string& content = "x")
{
    std::ofstream(path.c_str(), std::ios::binary) << content;
}

// A path as the file system names it: long, without a folder's trailing backslash.
std::wstring LongPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    std::wstring full = ::GetLongPathNameW(path.c_str(), buffer, MAX_PATH) ? buffer : path;
    if (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

// The button the line makes, read as the file would be: the only entry of a page.
struct Read
{
    std::unique_ptr<CConfig> config;
    const CCommandItem* item = nullptr;

    explicit Read(const std::wstring& line)
    {
        const std::wstring path = TempFolder() + L"\\pasted.xml";
        WriteFile(path, "<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config><CommandPage name='P'>" +
                            Utf8(line) + "</CommandPage></Tolvane>");
        config = std::make_unique<CConfig>(path);
        if (config->GetPages().size() == 1 && config->GetPages()[0].m_items.size() == 1)
            item = &config->GetPages()[0].m_items[0];
        ::DeleteFileW(path.c_str());
    }
};

class ButtonLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TempFolder();
        Clean();
        ::CreateDirectoryW(folder.c_str(), nullptr);
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        // Two levels deep at most.
        WIN32_FIND_DATAW found{};
        for (const std::wstring& under : {folder + L"\\O'Brien", folder + L"\\Setup.exe Files", folder})
        {
            HANDLE search = ::FindFirstFileW((under + L"\\*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do
                ::DeleteFileW((under + L"\\" + found.cFileName).c_str());
            while (::FindNextFileW(search, &found));
            ::FindClose(search);
            ::RemoveDirectoryW(under.c_str());
        }
    }
    std::wstring folder;
};
}

TEST_F(ButtonLineTest, EachDroppedKindMakesAButtonThatStartsWhatWasDropped)
{
    const std::wstring tool = folder + L"\\tool.exe";
    const std::wstring notes = folder + L"\\R&D notes.txt";
    const std::wstring setup = folder + L"\\Setup.exe Files";
    const std::wstring readme = setup + L"\\readme.txt";
    const std::wstring icons = folder + L"\\tools.dll";
    WriteFile(tool);
    WriteFile(notes);
    ::CreateDirectoryW(setup.c_str(), nullptr);
    WriteFile(readme);
    WriteFile(icons);
    ASSERT_TRUE(WriteShortcut(folder + L"\\Build tool.lnk", tool, L"--fast \"a b\"", setup, icons, 3));
    ASSERT_TRUE(WriteShortcut(folder + L"\\Read me.lnk", readme, L"--page 2", L"", L"", 0));
    WriteFile(folder + L"\\Site.url", "[InternetShortcut]\r\nURL=https://example.org/?a=1&b=2\r\n");

    struct Case
    {
        const char* name;
        std::wstring dropped;
        std::wstring caption;
        int32_t kind;
        std::wstring program;  // a program's path, else the command opened
        std::wstring arguments;
        std::wstring folder;
        std::wstring icon;
        int iconIndex;
    } cases[] = {
        {"a program: its name without .exe", tool, L"tool", ProgramItem, tool, L"", L"", L"", 0},
        {"a document, its name escaped", notes, L"R&D notes.txt", ShellItem, notes, L"", L"", L"", 0},
        {"a document under a folder that reads as a program", readme, L"readme.txt", ShellItem, readme, L"", L"", L"", 0},
        {"a folder", setup, L"Setup.exe Files", ShellItem, setup, L"", L"", L"", 0},
        {"a shortcut: target, arguments, start folder and icon", folder + L"\\Build tool.lnk", L"Build tool",
         ProgramItem, tool, L" --fast \"a b\"", setup, icons, 3},
        {"a shortcut to a document with arguments opens itself", folder + L"\\Read me.lnk", L"Read me", ShellItem,
         folder + L"\\Read me.lnk", L"", L"", L"", 0},
        {"an Internet shortcut: its address", folder + L"\\Site.url", L"Site", ShellItem,
         L"https://example.org/?a=1&b=2", L"", L"", L"", 0},
    };
    for (const Case& c : cases)
    {
        const CButtonLine line = ButtonLineFor(c.dropped);
        EXPECT_TRUE(line.exact) << c.name;
        EXPECT_EQ(c.caption, line.name) << c.name;
        const Read read(line.xml);
        ASSERT_TRUE(read.item) << c.name << ": " << Utf8(line.xml);
        EXPECT_EQ(c.caption, read.item->Name()) << c.name;
        EXPECT_EQ(c.kind, read.item->m_kind) << c.name << ": " << Utf8(line.xml);
        const std::wstring started(c.kind == ProgramItem ? read.item->Program() : read.item->Operand());
        // A path may be written in its short form, which names the same file, and a folder
        // with a backslash after it.
        EXPECT_EQ(c.program, c.program.find(L"://") == std::wstring::npos ? LongPath(started) : started)
            << c.name << ": " << Utf8(line.xml);
        if (c.kind == ProgramItem)
        {
            EXPECT_EQ(c.arguments, read.item->Operand()) << c.name;
        }
        EXPECT_EQ(c.folder, LongPath(std::wstring(read.item->Folder()))) << c.name;
        EXPECT_EQ(c.icon, read.item->IconPath()) << c.name;
        EXPECT_EQ(c.iconIndex, read.item->IconIndex()) << c.name;
    }
    EXPECT_TRUE(ButtonLineFor(folder + L"\\not there.txt").xml.empty()) << "nothing on disk, no line";
}

TEST_F(ButtonLineTest, AnApostropheInAPathIsWrittenThroughAVariableThatHoldsIt)
{
    // The file turns an apostrophe written in a command into a quote; one that a variable
    // brings in stays.
    const std::wstring home = folder + L"\\O'Brien";
    ::CreateDirectoryW(home.c_str(), nullptr);
    const std::wstring notes = home + L"\\notes.txt";
    WriteFile(notes);
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_HOME", home.c_str());
    const CButtonLine line = ButtonLineFor(notes);
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_HOME", nullptr);
    EXPECT_NE(std::wstring::npos, line.xml.find(L"cmd=\"%TOLVANE_TEST_HOME%\\notes.txt\"")) << Utf8(line.xml);
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_HOME", home.c_str());
    const Read read(line.xml);
    ::SetEnvironmentVariableW(L"TOLVANE_TEST_HOME", nullptr);
    ASSERT_TRUE(read.item);
    EXPECT_EQ(notes, read.item->Operand());

    EXPECT_TRUE(line.exact);

    // Without such a variable the line cannot say the path, and says so.
    const CButtonLine without = ButtonLineFor(notes);
    EXPECT_FALSE(without.exact) << Utf8(without.xml);
}

TEST(ButtonLine, AttributeTextsEscapeWhatXmlWouldReadOtherwise)
{
    struct Case { const wchar_t* text; const wchar_t* escaped; } cases[] = {
        {L"R&D <old> \"x\" it's", L"R&amp;D &lt;old&gt; &quot;x&quot; it's"},
        {L"a\tb\r\nc", L"a&#9;b&#13;&#10;c"},
        {L"a\x01\x1F" L"b", L"ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.escaped, EscapedForAttribute(c.text));
}

TEST(ButtonLine, TheNoticeNamesWhatWasCopiedOrWhyNot)
{
    CButtonLine notes;
    notes.name = L"Notes";
    CButtonLine odd = notes;
    odd.exact = false;
    struct Case { const char* name; std::vector<CButtonLine> lines; bool copied; const wchar_t* said; } cases[] = {
        {"one", {notes}, true, L"The button for \"Notes\" is on the clipboard, ready to paste into a page"},
        {"several", {notes, notes, notes}, true, L"The buttons for 3 files are on the clipboard, ready to paste into a page"},
        {"a path the file cannot hold", {odd}, true,
         L"The button for \"Notes\" is on the clipboard, but a command cannot hold the apostrophe in its path: check it after pasting"},
        {"the clipboard taken", {notes, notes}, false,
         L"The buttons for 2 files could not be copied: another program is using the clipboard. Drop them again in a moment"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.said, DroppedNotice(c.lines, c.copied)) << c.name;
}
