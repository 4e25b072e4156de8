// Where the real Tolvane.exe takes its libraries from: the system folder alone, never beside
// the program, and its own box when one cannot be loaded.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "framework/RunsOnWine.h"
#include "res/resource.h"
#include "tests/app/ProcessDriver.h"
#include "tests/Wait.h"

namespace
{

const char kOnePage[] =
    "<Tolvane><CommandPage name='Tools'><B name='Notepad' cmd='C:/windows/notepad.exe'/></CommandPage></Tolvane>";

std::vector<char> FileBytes(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The libraries a program imports at its start, lower-cased, from its import directory.
std::set<std::string> StartImports(const std::wstring& program)
{
    const std::vector<char> bytes = FileBytes(program);
    const auto at = [&](size_t offset, size_t length) -> const char* {
        return offset <= bytes.size() && length <= bytes.size() - offset ? bytes.data() + offset : nullptr;
    };
    std::set<std::string> names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    const auto* nt = dos ? reinterpret_cast<const IMAGE_NT_HEADERS64*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64)))
                         : nullptr;
    if (!nt)
        return names;
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(size_t(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
           nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    const auto fileOffset = [&](DWORD address) -> size_t {
        for (WORD i = 0; sections && i < nt->FileHeader.NumberOfSections; ++i)
            if (address >= sections[i].VirtualAddress && address < sections[i].VirtualAddress + sections[i].SizeOfRawData)
                return sections[i].PointerToRawData + (address - sections[i].VirtualAddress);
        return bytes.size();
    };
    size_t descriptor = fileOffset(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    for (;; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR))
    {
        const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(descriptor, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!import || import->Name == 0)
            break;
        const size_t name = fileOffset(import->Name);
        if (const char* text = at(name, 1))
        {
            std::string lower(text, strnlen(text, bytes.size() - name));
            for (char& c : lower)
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            names.insert(lower);
        }
    }
    return names;
}

// For its lifetime, Wine loads the named libraries into the program of that file name in the
// order given ("native,builtin": one beside the program first, as Windows does; "": none at
// all). Wine takes this from the registry at each start; its WINEDLLOVERRIDES variable set
// by a Windows process does not reach the programs it starts.
class CWineLibraryOrder
{
public:
    CWineLibraryOrder(const std::wstring& program, std::vector<std::pair<std::wstring, std::wstring>> orders)
        : m_key(L"Software\\Wine\\AppDefaults\\" + program)
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, (m_key + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
            return;
        for (const auto& [library, order] : orders)
            ::RegSetValueExW(key, library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                             static_cast<DWORD>((order.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    ~CWineLibraryOrder() { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
    CWineLibraryOrder(const CWineLibraryOrder&) = delete;
    CWineLibraryOrder& operator=(const CWineLibraryOrder&) = delete;

private:
    std::wstring m_key;
};

// A copy of the program under a name of its own, so that Wine's orders for it reach no other
// test's program, with its configuration beside it; removed afterwards.
class CNamedCopy
{
public:
    CNamedCopy(const std::wstring& name, const std::string& utf8Xml)
        : m_folder(CProcessDriver::TestFolder() + name), m_name(name)
    {
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        m_made = ::CopyFileW(CProcessDriver::ProgramPath().c_str(), Program().c_str(), FALSE) != FALSE;
        std::ofstream(Config().c_str(), std::ios::binary) << utf8Xml;
    }
    ~CNamedCopy()
    {
        ::DeleteFileW(Config().c_str());
        ::DeleteFileW(Program().c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }
    CNamedCopy(const CNamedCopy&) = delete;
    CNamedCopy& operator=(const CNamedCopy&) = delete;

    bool Made() const { return m_made; }
    const std::wstring& Folder() const { return m_folder; }
    std::wstring FileName() const { return m_name + L".exe"; }
    std::wstring Program() const { return m_folder + L"\\" + FileName(); }
    std::wstring Config() const { return m_folder + L"\\" + m_name + L".xml"; }

private:
    std::wstring m_folder;
    std::wstring m_name;
    bool m_made = false;
};

// Copies of the planted library beside a copy of the program, under system libraries' names;
// all of them, and the marks they leave, removed before the copy goes.
class CPlantedLibraries
{
public:
    CPlantedLibraries(const std::wstring& folder, std::vector<std::wstring> names)
        : m_folder(folder), m_names(std::move(names))
    {
        for (const std::wstring& name : m_names)
            m_planted = ::CopyFileW((CProcessDriver::TestFolder() + L"PlantedLibrary.dll").c_str(), Path(name).c_str(),
                                    FALSE) != FALSE && m_planted;
    }
    ~CPlantedLibraries()
    {
        for (const std::wstring& name : m_names)
        {
            ::DeleteFileW(Path(name).c_str());
            ::DeleteFileW((Path(name) + L".loaded").c_str());
        }
    }
    bool Planted() const { return m_planted; }
    // The planted libraries that were loaded.
    std::vector<std::wstring> Loaded() const
    {
        std::vector<std::wstring> loaded;
        for (const std::wstring& name : m_names)
            if (::GetFileAttributesW((Path(name) + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
                loaded.push_back(name);
        return loaded;
    }

private:
    std::wstring Path(const std::wstring& name) const { return m_folder + L"\\" + name; }

    std::wstring m_folder;
    std::vector<std::wstring> m_names;
    bool m_planted = true;
};

// The first page's window of a running program's main window.
HWND FirstPage(HWND window)
{
    return ::GetWindow(::GetDlgItem(window, IDC_CONTENTS), GW_CHILD);
}

// Asks the page for what a screen reader reads, as one would (Tolvane answers through oleacc),
// without waiting on an answer that may never come.
void AskAsAScreenReader(HWND window)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(FirstPage(window), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), SMTO_NORMAL, 2000,
                          &result);
}

}  // namespace

// At its start the program imports only the system's known libraries, which Windows never looks
// for beside a program, and the common controls, which its manifest takes from the system's
// side-by-side store. Every other library it imports when first used, from the system folder.
TEST(Libraries, AtItsStartTheProgramImportsOnlyTheSystemsKnownLibraries)
{
    const std::set<std::string> known = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
                                         "shlwapi.dll", "user32.dll", "comctl32.dll"};
    const std::set<std::string> imports = StartImports(CProcessDriver::ProgramPath());
    ASSERT_FALSE(imports.empty());
    for (const std::string& name : imports)
        EXPECT_TRUE(known.count(name)) << name << " is looked for beside the program first";
}

// A library planted beside a copy of the program is never loaded, through a start, a first
// paint, a screen reader's question and a close. Wine loads its own libraries in place of ones
// beside a program unless told to load those first, as Windows does: the test tells it. It
// cannot for version.dll and uxtheme.dll, which Wine's own user32 loads before any of the
// program's code runs (Windows' does not): the import test above covers them.
TEST(Libraries, ALibraryPlantedBesideTheProgramIsNotLoaded)
{
    const CNamedCopy copy(L"TolvanePlanted", kOnePage);
    ASSERT_TRUE(copy.Made());
    const CPlantedLibraries planted(copy.Folder(), {L"xmllite.dll", L"oleacc.dll"});
    ASSERT_TRUE(planted.Planted());
    const CWineLibraryOrder besideFirst(copy.FileName(), {{L"xmllite", L"native,builtin"}, {L"oleacc", L"native,builtin"}});
    CProcessDriver program(std::wstring(), copy.Program());
    const HWND window = program.WaitForWindow(L"#32770", L"Tolvane");
    ASSERT_NE(window, nullptr) << "the program did not open its window";
    ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
    AskAsAScreenReader(window);
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.WaitForExit(), 2u);
    EXPECT_EQ(planted.Loaded(), std::vector<std::wstring>{});
}

// A system library that cannot be loaded, at the start or when a screen reader first asks,
// gives Tolvane's own box, and the program ends with -1 once it is closed, where the system's
// loader would end it with a crash report. Only Wine can take a system library away (a
// library disabled by WINEDLLOVERRIDES is one it refuses to load).
TEST(Libraries, ALibraryThatCannotBeLoadedGivesTolvanesOwnBox)
{
    if (!RunsOnWine())
        GTEST_SKIP() << "Windows gives no way to take a system library away";
    const CNamedCopy copy(L"TolvaneWithoutALibrary", kOnePage);
    ASSERT_TRUE(copy.Made());
    struct
    {
        const wchar_t* library;
        bool atStart;  // needed before the window opens
    } const rows[] = {
        {L"xmllite", true},
        {L"oleacc", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.library)));
        const CWineLibraryOrder none(copy.FileName(), {{row.library, L""}});
        CProcessDriver program(std::wstring(), copy.Program());
        if (!row.atStart)
        {
            const HWND window = program.WaitForWindow(L"#32770", L"Tolvane");
            ASSERT_NE(window, nullptr);
            ::WaitForInputIdle(program.ProcessHandle(), kProcessWaitMs);
            AskAsAScreenReader(window);
        }
        const HWND box = program.WaitForWindow(L"#32770", L"Error");
        ASSERT_NE(box, nullptr) << "no box, exit code " << program.WaitForExit(0);
        const std::wstring expected =
            L"Windows could not load " + std::wstring(row.library) + L".dll, a system library Tolvane needs: ";
        EXPECT_EQ(CProcessDriver::MessageBoxText(box).substr(0, expected.size()), expected);
        CProcessDriver::CloseMessageBox(box);
        EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
    }
}
