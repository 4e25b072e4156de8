// Reading the file again without quitting: F5, the window menu, and saving the file, with the
// file written and renamed on disk as editors do, and what a hostile disk does meanwhile.
#include <windows.h>
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "app/MainDlg.h"
#include "app/Settings.h"
#include "controls/SimpleTabCtrl.h"
#include "events/Event.h"
#include "framework/Handles.h"
#include "views/View.h"
#include "tests/app/DialogRun.h"
#include "tests/app/ProcessDriver.h"
#include "tests/config/ConfigTestSupport.h"

namespace
{
const wchar_t kKey[] = L"Software\\Quenby Works\\Tolvane";

// A file of pages of those names, each with a separator (nothing on disk to look for).
std::string Pages(const std::vector<std::string>& names)
{
    std::string xml = "<Tolvane>\n";
    for (const std::string& name : names)
        xml += "<CommandPage name='" + name + "'><Separator name='On " + name + "'/></CommandPage>\n";
    return xml + "</Tolvane>\n";
}

void WriteInPlace(const std::wstring& path, const std::string& text)
{
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
}

// As editors save: to a file of their own beside it, renamed over the old one.
void SaveAsEditorsDo(const std::wstring& path, const std::string& text)
{
    const std::wstring temporary = path + L".saving~";
    WriteInPlace(temporary, text);
    ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

class ReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        GetSettings().WindowPlacement.clear();
        GetSettings().LastOpenedPage = 0;
        file = std::make_unique<CTempConfig>(Pages({"One", "Two", "Three"}), L"tolvane-reload.xml");
        Open(file->Path());
        ASSERT_TRUE(run->created);
    }
    // The window on the file at `path`, in place of the one open.
    void Open(const std::wstring& path)
    {
        run.reset();
        document = std::make_unique<CConfigSource>(path);
        run = std::make_unique<CDialogRun>(*document);
        reloads = 0;
        // After the window's own: the pages show the new document when it is called.
        connections.Connect(document->changed, [this] { ++reloads; });
    }
    void TearDown() override
    {
        run.reset();
        ::RemoveDirectoryW(file->Path().c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    CMainDlg& Dialog() { return run->dialog; }
    std::vector<std::wstring> Tabs()
    {
        std::vector<std::wstring> names;
        for (const TabItem& item : static_cast<CSimpleTabCtrlVert&>(*Dialog().GetTabMenu()).GetItems())
            names.push_back(item.Name());
        return names;
    }
    std::wstring Shown()
    {
        const CView* view = Dialog().GetViewContainer().GetCurrentView();
        return view ? view->GetName() : L"<none>";
    }
    // Runs the window's loop until that many reloads were done, and a little more, so that a
    // reload too many would be seen.
    bool RunUntilReloads(int count, DWORD settle = 1200)
    {
        const bool reached = RunLoopUntil(*run, [&] { return reloads >= count; });
        RunLoopUntil(*run, [] { return false; }, settle);
        return reached && reloads == count;
    }
    // Runs the window's loop until a box of the window opens; answers its caption and text and
    // closes it.
    std::pair<std::wstring, std::wstring> RunUntilBox()
    {
        std::pair<std::wstring, std::wstring> box;
        CInsideModalLoop close([&] {
            for (const wchar_t* caption : {L"Error", L"Tolvane"})
            {
                const HWND found = ThreadWindow(caption);
                if (found && found != Dialog().m_hWnd && ::GetWindow(found, GW_OWNER) == Dialog().m_hWnd)
                {
                    box = {caption, CProcessDriver::MessageBoxText(found)};
                    CProcessDriver::CloseMessageBox(found);
                    return true;
                }
            }
            return false;
        });
        RunLoopUntil(*run, [&] { return close.Done(); });
        return box;
    }
    // A step of a modal loop that closes any box of the window, noting that one opened.
    std::function<bool()> ClosingBoxes(bool& boxed)
    {
        return [this, &boxed] {
            if (const HWND box = ThreadWindow(L"Tolvane"); box && box != Dialog().m_hWnd)
            {
                boxed = true;
                CProcessDriver::CloseMessageBox(box);
            }
            return false;
        };
    }
    void ExpectPagesKept(const std::vector<std::wstring>& tabs)
    {
        EXPECT_EQ(tabs, Tabs());
        EXPECT_TRUE(Dialog().IsWindow()) << "the window stays";
        EXPECT_TRUE(::IsWindowEnabled(Dialog().m_hWnd));
    }

    std::unique_ptr<CTempConfig> file;
    std::unique_ptr<CConfigSource> document;
    std::unique_ptr<CDialogRun> run;
    EventConnections connections;
    int reloads = 0;
};
}

TEST_F(ReloadTest, F5AndTheWindowMenuReadTheFileAgainAndTheShownPageStays)
{
    static_cast<CSimpleTabCtrlVert&>(*Dialog().GetTabMenu()).ChooseItem(1);
    ASSERT_EQ(L"Two", Shown());
    // A page added before it and one removed, saved: "Two" stays shown, wherever it now stands.
    SaveAsEditorsDo(file->Path(), Pages({"Zero", "One", "Two"}));
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ((std::vector<std::wstring>{L"Zero", L"One", L"Two"}), Tabs());
    EXPECT_EQ(L"Two", Shown());
    EXPECT_EQ(2u, GetSettings().LastOpenedPage) << "the page shown is the one kept";

    // F5 as the loop hands it to the window's filter, from the page that has the keyboard.
    ::PostMessageW(::GetFocus() ? ::GetFocus() : Dialog().m_hWnd, WM_KEYDOWN, VK_F5, 1);
    ASSERT_TRUE(RunUntilReloads(2));
    const UINT command = MenuCommand(Dialog(), L"Re&load\tF5");
    ASSERT_NE(0u, command);
    Dialog().PostMessage(WM_SYSCOMMAND, command);
    ASSERT_TRUE(RunUntilReloads(3));
    EXPECT_EQ(L"Two", Shown());

    SaveAsEditorsDo(file->Path(), Pages({"Alpha"}));
    ASSERT_TRUE(RunUntilReloads(4));
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha"}), Tabs());
    EXPECT_EQ(L"Alpha", Shown()) << "no page of that name: the first";
}

TEST_F(ReloadTest, SavingTheFileReadsItAgainOnceTheSaveIsOver)
{
    struct Case { const char* name; void (*save)(const std::wstring&, const std::string&); } cases[] = {
        {"renamed over it, as editors save", &SaveAsEditorsDo},
        {"written in place", &WriteInPlace},
    };
    int expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("Saved ") + std::to_string(expected);
        c.save(file->Path(), Pages({name}));
        ASSERT_TRUE(RunUntilReloads(++expected));
        EXPECT_EQ((std::vector<std::wstring>{std::wstring(name.begin(), name.end())}), Tabs());
    }

    // Fifty saves in a second, by another program while the window runs: one reading, of the last.
    std::thread editor([path = file->Path()] {
        for (int i = 1; i <= 50; ++i)
        {
            SaveAsEditorsDo(path, Pages({"Save " + std::to_string(i)}));
            ::Sleep(20);
        }
    });
    RunLoopUntil(*run, [] { return false; }, 500);
    editor.join();
    EXPECT_TRUE(RunUntilReloads(expected + 1)) << reloads - expected << " readings";
    EXPECT_EQ((std::vector<std::wstring>{L"Save 50"}), Tabs());
}

TEST_F(ReloadTest, AFileStillBeingWrittenIsReadOnceItsWriterIsDone)
{
    const std::string whole = Pages({"Written", "Whole"});
    const size_t half = whole.size() / 2;
    {
        // The writer holds the file while half of it is there, longer than a save settles, and
        // keeps readers out meanwhile.
        CHandle writer(::CreateFileW(file->Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(writer, whole.data(), static_cast<DWORD>(half), &written, nullptr));
        bool boxed = false;
        CInsideModalLoop watch(ClosingBoxes(boxed));
        RunLoopUntil(*run, [] { return false; }, 1500);
        EXPECT_EQ(0, reloads) << "not read while it is being written";
        EXPECT_FALSE(boxed) << "no warning of a half-written file";
        ExpectPagesKept({L"One", L"Two", L"Three"});
        ASSERT_TRUE(::WriteFile(writer, whole.data() + half, static_cast<DWORD>(whole.size() - half), &written, nullptr));
    }
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ((std::vector<std::wstring>{L"Written", L"Whole"}), Tabs());
}

// An editor that keeps the file open while it is edited, letting everyone else in: the look at
// whether a writer still holds it must not be refused by it, nor refuse it a save.
TEST_F(ReloadTest, AnEditorThatKeepsTheFileOpenSharingItIsNotWaitedFor)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CHandle editor(::CreateFileW(file->Path().c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(editor);
    {
        CHandle save(::CreateFileW(file->Path().c_str(), GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(save);
        const std::string saved = Pages({"Saved", "Open"});
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(save, saved.data(), static_cast<DWORD>(saved.size()), &written, nullptr));
    }
    // Read once the save settles, long before a writer keeping readers out stops being waited for.
    EXPECT_TRUE(RunLoopUntil(*run, [&] { return reloads == 1; }, 4000));
    EXPECT_EQ((std::vector<std::wstring>{L"Saved", L"Open"}), Tabs());
}

// A save that leaves no page (an editor's empty buffer, a page cut to the clipboard) would
// leave a launcher with nothing to press: the pages stay, and a box says why.
TEST_F(ReloadTest, AFileWithNoPagesKeepsThePagesShownAndABoxSaysSo)
{
    struct Case { const char* name; std::string text; } cases[] = {
        {"no bytes", ""},
        {"a declaration alone", "<?xml version='1.0' encoding='utf-8'?>\n"},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"sections only", "<Tolvane><Config><Setting key='RemoveMissing' value='0'/></Config><Defines/></Tolvane>"},
    };
    int expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteInPlace(file->Path(), c.text);
        const auto [caption, text] = RunUntilBox();
        EXPECT_EQ(L"Tolvane", caption);
        EXPECT_NE(std::wstring::npos, text.find(L"now has no pages")) << std::string(text.begin(), text.end());
        EXPECT_NE(std::wstring::npos, text.find(L"The pages shown stay as they were.")) << std::string(text.begin(), text.end());
        ExpectPagesKept({L"One", L"Two", L"Three"});
        EXPECT_EQ(expected, reloads);
        SaveAsEditorsDo(file->Path(), Pages({"One", "Two", "Three"}));
        ASSERT_TRUE(RunUntilReloads(++expected));
    }
}

// The folder deleted to the recycle bin (a rename: the watch went with it) and made again, as a
// network folder that drops comes back: a save there is read.
TEST_F(ReloadTest, ASaveIsReadAgainOnceTheFoldersBack)
{
    wchar_t temporary[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temporary);
    const std::wstring folder = std::wstring(temporary) + L"tolvane-reload-folder";
    const std::wstring binned = folder + L"-binned";
    const std::wstring path = folder + L"\\Tolvane.xml";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    WriteInPlace(path, Pages({"Before"}));
    const auto remove = ScopeExit([&] {
        run.reset();
        for (const std::wstring& f : {folder, binned})
        {
            ::DeleteFileW((f + L"\\Tolvane.xml").c_str());
            ::RemoveDirectoryW(f.c_str());
        }
    });
    Open(path);
    ASSERT_TRUE(run->created);

    ASSERT_TRUE(::MoveFileW(folder.c_str(), binned.c_str()));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    SaveAsEditorsDo(path, Pages({"Back"}));
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ((std::vector<std::wstring>{L"Back"}), Tabs());
    // And watched there from then on.
    SaveAsEditorsDo(path, Pages({"Again"}));
    ASSERT_TRUE(RunUntilReloads(2));
    EXPECT_EQ((std::vector<std::wstring>{L"Again"}), Tabs());
}

// The watch begins once the window is painted: a save between the reading at start and then
// goes unreported, and is read all the same.
TEST_F(ReloadTest, ASaveBeforeTheWatchBeginsIsRead)
{
    run.reset();
    document = std::make_unique<CConfigSource>(file->Path());
    SaveAsEditorsDo(file->Path(), Pages({"Saved", "Early"}));
    run = std::make_unique<CDialogRun>(*document);
    connections.Connect(document->changed, [this] { ++reloads; });
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ((std::vector<std::wstring>{L"Saved", L"Early"}), Tabs());
}

// What cannot be read, or only in part, never takes the window or its pages: a box says why, as
// at start, and the next save that mends it is read.
TEST_F(ReloadTest, AFileThatCannotBeReadKeepsThePagesShownAndABoxSaysWhy)
{
    const std::wstring path = file->Path();
    struct Case
    {
        const char* name;
        void (*spoil)(const std::wstring&);
        std::wstring caption;
        std::wstring says;
    } cases[] = {
        {"cut off in the middle of a tag", [](const std::wstring& p) { WriteInPlace(p, "<Tolvane><CommandPage name='Cut'><Sepa"); },
         L"Tolvane", L"Reading stopped at "},
        {"deleted", [](const std::wstring& p) { ::DeleteFileW(p.c_str()); }, L"Error", L"not found"},
        {"replaced by a folder", [](const std::wstring& p) { ::DeleteFileW(p.c_str()); ::CreateDirectoryW(p.c_str(), nullptr); },
         L"Error", L"not found"},
    };
    int expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.spoil(path);
        const auto [caption, text] = RunUntilBox();
        EXPECT_EQ(c.caption, caption);
        EXPECT_NE(std::wstring::npos, text.find(c.says)) << std::string(text.begin(), text.end());
        EXPECT_NE(std::wstring::npos, text.find(L"The pages shown stay as they were.")) << std::string(text.begin(), text.end());
        ExpectPagesKept({L"One", L"Two", L"Three"});
        EXPECT_EQ(expected, reloads);

        // Mended: read again.
        ::RemoveDirectoryW(path.c_str());
        SaveAsEditorsDo(path, Pages({"One", "Two", "Three"}));
        ASSERT_TRUE(RunUntilReloads(++expected));
    }
}

TEST_F(ReloadTest, AWarningAtReloadShowsWhatWasRead)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const wchar_t* says;
    } cases[] = {
        {"a button outside every page",
         "<Tolvane>\n<CommandPage name='Kept'><Separator name='a'/></CommandPage>\n"
         "<CommandPag name='Web'><Button name='Search' cmd='https://example.org/'/></CommandPag>\n</Tolvane>\n",
         L"stands outside every page"},
        {"an entry at fault, left out",
         "<Tolvane>\n<CommandPage name='Kept'><Separator name='a'/>\n<Button name='No command'/></CommandPage>\n</Tolvane>\n",
         L"At line 3, column 2: Invalid Button data: the button \"No command\" on page \"Kept\" has no cmd attribute."},
    };
    int expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteInPlace(file->Path(), c.xml);
        const auto [caption, text] = RunUntilBox();
        EXPECT_EQ(L"Tolvane", caption);
        EXPECT_NE(std::wstring::npos, text.find(c.says)) << std::string(text.begin(), text.end());
        EXPECT_NE(std::wstring::npos, text.find(L"Tolvane shows what it read.")) << std::string(text.begin(), text.end());
        EXPECT_EQ(++expected, reloads);
        EXPECT_EQ((std::vector<std::wstring>{L"Kept"}), Tabs());
        SaveAsEditorsDo(file->Path(), Pages({"One"}));
        ASSERT_TRUE(RunUntilReloads(++expected));
    }
}

// The XML reader underneath ends the process on a comment of about 384 KB or more, reads nothing
// of a file that begins with a blank line, misreads UTF-16 past a few KB and fails on a long
// value in it: such files are read as any other, without a box.
TEST_F(ReloadTest, AFileTheXmlReaderCannotTakeAsItIsIsReadAsAnyOther)
{
    const std::string pages = Pages({"Before", "After"});
    const size_t after = pages.find("<CommandPage name='After'");
    const auto commented = [&](size_t size) {
        return pages.substr(0, after) + "<!--" + std::string(size, 'x') + "-->\n" + pages.substr(after);
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> tabs;
    } cases[] = {
        {"a comment of 512 KB", commented(512 * 1024), {L"Before", L"After"}},
        {"a comment of 4 MB", commented(4 * 1024 * 1024), {L"Before", L"After"}},
        {"a blank line before the document", "\n" + Pages({"Blank", "Line"}), {L"Blank", L"Line"}},
        {"UTF-16", configtest::LongFileInUtf16(), {L"Many", L"Last"}},
    };
    int expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool boxed = false;
        CInsideModalLoop watch(ClosingBoxes(boxed));
        SaveAsEditorsDo(file->Path(), c.bytes);
        ASSERT_TRUE(RunUntilReloads(++expected));
        EXPECT_FALSE(boxed);
        EXPECT_EQ(c.tabs, Tabs());
    }
}

TEST_F(ReloadTest, AReloadDuringASlideEndsItOnTheShownPage)
{
    // The slide takes 0.4 s: the reload comes while it runs.
    static_cast<CSimpleTabCtrlVert&>(*Dialog().GetTabMenu()).ChooseItem(2);
    document->RequestReload();
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ(L"Three", Shown());
    // One page left in sight, over the whole area.
    const HWND area = ::GetDlgItem(Dialog(), IDC_CONTENTS);
    RECT client{};
    ::GetClientRect(area, &client);
    int visible = 0;
    for (HWND page = ::GetWindow(area, GW_CHILD); page; page = ::GetWindow(page, GW_HWNDNEXT))
    {
        if (!::IsWindowVisible(page))
            continue;
        ++visible;
        RECT rect{};
        ::GetWindowRect(page, &rect);
        ::MapWindowPoints(nullptr, area, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_TRUE(::EqualRect(&client, &rect));
    }
    EXPECT_EQ(1, visible);
}

// Something of the window's may still use the pages while a box or dialog of its own is open
// (a launch error, "What was left out"): a save meanwhile is read once it is closed.
TEST_F(ReloadTest, ASaveWhileADialogIsOpenIsReadOnceItIsClosed)
{
    int duringDialog = -1;
    DWORD saved = 0;
    CInsideModalLoop inside([&] {
        const HWND dialog = ThreadWindow(L"What was left out");
        if (!dialog)
            return false;
        if (!saved)
        {
            SaveAsEditorsDo(file->Path(), Pages({"After"}));
            saved = ::GetTickCount();
        }
        // Long past the time a save settles in.
        if (::GetTickCount() - saved < 2000)
            return false;
        duringDialog = reloads;
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    Dialog().PostMessage(WM_SYSCOMMAND, MenuCommand(Dialog(), L"&What was left out..."));
    ASSERT_TRUE(RunUntilReloads(1));
    EXPECT_EQ(0, duringDialog) << "not read while the dialog was open";
    EXPECT_EQ((std::vector<std::wstring>{L"After"}), Tabs());
}
