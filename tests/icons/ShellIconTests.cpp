// The shell's icons at the sizes of 175 % and 200 %, from the system's image lists as Windows
// keeps them: Wine's jumbo list makes every picture large, so the lists are stood in for.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commoncontrols.h>
#include <map>
#include <string>
#include <vector>
#include "icons/IconFiles.h"
#include "config/CommandItem.h"
#include "framework/BitmapFormat.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/icons/IconPixels.h"
#include "tests/icons/IconOf.h"

namespace
{

constexpr COLORREF kBlue = RGB(0, 0, 210);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);

// A `cell`-pixel icon whose top left `opaque` pixels square is of one colour, the rest clear:
// told by its alpha channel, or, for a picture of before alpha channels, by its mask alone.
HICON CornerPicture(int cell, int opaque, COLORREF colour, bool alpha = true)
{
    const BITMAPINFO format = TopDownBitmapFormat(cell, cell);
    void* bits = nullptr;
    const CBitmapHandle colours(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* pixels = static_cast<DWORD*>(bits);
    const int maskStride = (cell + 15) / 16 * 2;  // monochrome rows end on whole words
    std::vector<BYTE> maskBits(static_cast<size_t>(maskStride) * cell, 0);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
        {
            const bool inside = x < opaque && y < opaque;
            const DWORD rgb = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
            pixels[y * cell + x] = inside ? (alpha ? 0xFF000000 : 0) | rgb : 0;
            if (!inside && !alpha)
                maskBits[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    const CBitmapHandle mask(::CreateBitmap(cell, cell, 1, 1, maskBits.data()));
    ICONINFO info{TRUE, 0, 0, mask, colours};
    return ::CreateIconIndirect(&info);
}

// The jumbo and extra-large lists, each holding one picture at every index up to `index`.
class CStandInLists
{
public:
    CStandInLists(HICON jumbo, HICON extraLarge, int index) : m_scope(&Lists)
    {
        Add(SHIL_JUMBO, 256, jumbo, index);
        Add(SHIL_EXTRALARGE, 48, extraLarge, index);
    }
    ~CStandInLists()
    {
        for (auto& [list, images] : Made())
            images.Release();
        Made().clear();
    }
    CStandInLists(const CStandInLists&) = delete;
    CStandInLists& operator=(const CStandInLists&) = delete;

private:
    static void Add(int list, int size, HICON picture, int index)
    {
        using QueryFunction = HRESULT(WINAPI*)(HIMAGELIST, REFIID, void**);
        const auto query = reinterpret_cast<QueryFunction>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"comctl32.dll"), "HIMAGELIST_QueryInterface")));
        const HIMAGELIST images = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, index + 1, 1);
        for (int i = 0; i <= index; ++i)
            ::ImageList_AddIcon(images, picture);
        ::DestroyIcon(picture);
        CComPtr<IImageList> made;
        if (query && SUCCEEDED(query(images, __uuidof(IImageList), reinterpret_cast<void**>(&made))))
            Made()[list] = made;
        else
            ::ImageList_Destroy(images);
    }
    static HRESULT WINAPI Lists(int list, REFIID iid, void** images)
    {
        const auto made = Made().find(list);
        return made == Made().end() ? E_FAIL : made->second->QueryInterface(iid, images);
    }
    static std::map<int, CComPtr<IImageList>>& Made()
    {
        static std::map<int, CComPtr<IImageList>> made;
        return made;
    }

    CImageListScope m_scope;
};


// A document type of the test's own whose picture is registered as given, where Wine's shell
// looks, for as long as this lives.
class CTypeWithPicture
{
public:
    CTypeWithPicture(const std::wstring& extension, const std::wstring& picture) : m_extension(extension)
    {
        SetText(L"Software\\Classes\\" + m_extension, ProgId());
        SetText(L"Software\\Classes\\" + ProgId() + L"\\DefaultIcon", picture);
    }
    ~CTypeWithPicture()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + ProgId()).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + m_extension).c_str());
    }
    CTypeWithPicture(const CTypeWithPicture&) = delete;
    CTypeWithPicture& operator=(const CTypeWithPicture&) = delete;

private:
    std::wstring ProgId() const { return L"TolvaneTest" + m_extension; }
    static void SetText(const std::wstring& key, const std::wstring& value)
    {
        CRegKey opened;
        if (opened.Create(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WRITE) == ERROR_SUCCESS)
            ::RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring m_extension;
};

std::wstring TestProgram()
{
    wchar_t path[MAX_PATH] = {};
    return std::wstring(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
}

}  // namespace

// A document's icon at 175 % (56 pixels) and 200 % (64) fills its square: the jumbo list's
// picture where the type has a large one, the extra-large list's, made larger, where the jumbo
// cell holds the type's small picture in its corner (nothing but a speck once made smaller).
TEST(ShellIcon, AJumboCellWithASmallPictureInItsCornerGivesWayToTheExtraLargePicture)
{
    const std::wstring document = L"C:\\windows\\win.ini";
    int index = 0;
    ASSERT_TRUE(IconFiles::ShellIndex(document, &index));
    struct
    {
        const char* name;
        int opaque;         // of the jumbo list's 256-pixel cell, from its top left corner
        COLORREF jumbo;     // the colour of the jumbo list's picture
        COLORREF shown;     // in the middle of the icon
        bool alpha = true;
    } const rows[] = {
        {"a picture of 256 pixels", 256, kBlue, kBlue},
        {"a picture of 48 pixels in the corner", 48, kRed, kGreen},
        {"a picture of 32 pixels in the corner", 32, kRed, kGreen},
        {"a picture of 32 pixels without an alpha channel in the corner", 32, kRed, kGreen, false},
        {"a picture of 256 pixels without an alpha channel", 256, kBlue, kBlue, false},
    };
    for (const auto& row : rows)
        for (int size : {56, 64})
        {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(size));
            const CStandInLists lists(CornerPicture(256, row.opaque, row.jumbo, row.alpha), CornerPicture(48, 48, kGreen), index);
            const CIconHandle icon(IconFiles::FromShell(document, size));
            ASSERT_TRUE(icon);
            EXPECT_EQ(Middle(icon, size), row.shown);
        }
}

// A document shows the picture its type registers, read from that file at the size asked (this
// test program's red cross); a type whose registered picture cannot be read shows the shell's.
TEST(ShellIcon, ADocumentShowsThePictureItsTypeRegistersOrElseTheShells)
{
    const std::wstring program = TestProgram();
    const std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
    const CTypeWithPicture registered(L".tolvanecross", program + L",-" + std::to_wstring(IDI_MISSING_TARGET));
    const CTypeWithPicture unreadable(L".tolvanelost", L"C:\\nowhere\\none.dll,0");
    const std::wstring crossDocument = folder + L"shown.tolvanecross";
    const std::wstring lostDocument = folder + L"shown.tolvanelost";
    for (const std::wstring& path : {crossDocument, lostDocument})
        CHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    for (int size : {32, 56, 64})
    {
        SCOPED_TRACE(size);
        const CIconHandle cross(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                                MAKEINTRESOURCEW(IDI_MISSING_TARGET), IMAGE_ICON, size,
                                                                size, LR_DEFAULTCOLOR)));
        const HICON shown = IconOf(CCommandItem(L"b", crossDocument), size);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Pixels(shown, size), Pixels(cross, size));
        EXPECT_NE(IconOf(CCommandItem(L"b", lostDocument), size), nullptr);
    }
    ::DeleteFileW(crossDocument.c_str());
    ::DeleteFileW(lostDocument.c_str());
}
