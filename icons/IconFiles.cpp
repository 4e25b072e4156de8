#include "icons/IconFiles.h"
#include <shellapi.h>
#include <shlobj.h>
#include <commoncontrols.h>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include "icons/IconFileImage.h"
#include "icons/ProgramImage.h"
#include "framework/BitmapFormat.h"
#include "framework/Handles.h"

namespace
{

// Every attribute bit set: the shell looks at the item itself.
constexpr DWORD kAnyFileAttributes = 0xFFFFFFFF;

// The icon made at exactly `size` pixels from the one the system gave, when the two differ.
HICON AtSize(HICON icon, int size)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return icon;
    const CBitmapHandle mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bitmap{};
    if (!::GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap) || bitmap.bmWidth == size)
        return icon;
    // The original goes once the copy is made.
    const HANDLE copy = ::CopyImage(icon, IMAGE_ICON, size, size, LR_COPYDELETEORG);
    return copy ? static_cast<HICON>(copy) : icon;
}

constexpr int kLargeSize = 32;
constexpr int kExtraLargeSize = 48;

// The system's image list whose pictures are the smallest at least `size` pixels big.
int ImageListFor(int size)
{
    if (size <= kLargeSize)
        return SHIL_LARGE;
    return size <= kExtraLargeSize ? SHIL_EXTRALARGE : SHIL_JUMBO;
}

// The system's image lists, or what stands in for them.
ImageListFunction& CurrentImageLists()
{
    static ImageListFunction function = &::SHGetImageList;
    return function;
}

// A copy of the picture at `index` of one of the system's image lists; null when it has none.
HICON FromImageList(int list, int index)
{
    CComPtr<IImageList> images;
    HICON icon = nullptr;
    if (FAILED(CurrentImageLists()(list, __uuidof(IImageList), reinterpret_cast<void**>(&images))) ||
        FAILED(images->GetIcon(index, ILD_TRANSPARENT, &icon)))
        return nullptr;
    return icon;
}

// The width or height, whichever is larger, of the smallest square that holds every pixel of
// the icon that is not transparent; 0 for an icon without any, or one that cannot be read.
int OpaqueExtent(HICON icon)
{
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info))
        return 0;
    const CBitmapHandle mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bitmap{};
    if (!info.hbmColor || !::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) || bitmap.bmWidth <= 0 ||
        bitmap.bmHeight <= 0)
        return 0;
    const int width = bitmap.bmWidth;
    const int height = bitmap.bmHeight;
    // Top-down rows of 32-bit pixels: the colours with their alpha, then the mask as colours.
    BITMAPINFO format = TopDownBitmapFormat(width, height);
    std::vector<DWORD> colours(static_cast<size_t>(width) * height), masked(colours.size());
    const CWindowDC screen(nullptr);
    if (!::GetDIBits(screen, info.hbmColor, 0, height, colours.data(), &format, DIB_RGB_COLORS) ||
        !::GetDIBits(screen, info.hbmMask, 0, height, masked.data(), &format, DIB_RGB_COLORS))
        return 0;
    // A picture with an alpha channel says by it what is opaque; an older one by its mask.
    const bool hasAlpha = std::any_of(colours.begin(), colours.end(), [](DWORD pixel) { return (pixel >> 24) != 0; });
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (hasAlpha ? (colours[at] >> 24) == 0 : (masked[at] & 0xFFFFFF) != 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    return right < 0 ? 0 : std::max(right - left, bottom - top) + 1;
}

// What a file is, by its first bytes.
enum class FileKind
{
    Other,
    ProgramImage,
    IconFile,
};

// Only a file on disk is read: a pipe or a device (\\.\pipe\x, COM1) may never answer, and
// would hold the icon worker with every page's icons behind it.
FileKind KindOf(const std::wstring& path)
{
    const CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BYTE start[4] = {};
    DWORD read = 0;
    if (!file || ::GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !::ReadFile(file.Get(), start, sizeof(start), &read, nullptr) || read != sizeof(start))
        return FileKind::Other;
    static const BYTE kProgram[] = {'M', 'Z'};
    static const BYTE kIcons[] = {0, 0, 1, 0};  // reserved, then the type of an icon file
    if (std::memcmp(start, kProgram, sizeof(kProgram)) == 0)
        return FileKind::ProgramImage;
    return std::memcmp(start, kIcons, sizeof(kIcons)) == 0 ? FileKind::IconFile : FileKind::Other;
}

// The picture of a program or library at `index` (negative: minus its resource identifier),
// made at `size` from the nearest the file holds by the system's own reader, which needs no
// shell: a file of programs alone never loads it.
HICON FromProgramImage(const std::wstring& path, int index, int size)
{
    HICON icon = nullptr;
    UINT identifier = 0;
    const UINT count = ::PrivateExtractIconsW(path.c_str(), index, size, size, &icon, &identifier, 1, LR_DEFAULTCOLOR);
    return count == 1 ? icon : nullptr;
}

}  // namespace

int IconFiles::SystemSize()
{
    return ::GetSystemMetrics(SM_CXICON);
}

HICON IconFiles::FromProgram(const std::wstring& path, int size)
{
    return FromProgramImage(path, 0, size);
}

// At the system's own size as the shell gives it, at another from the system's image list of
// that size or the next larger. Windows keeps a type without a picture larger than 48 pixels in
// the jumbo list as its small picture in the top left corner of a 256-pixel cell, a speck once
// made smaller: the extra-large list's picture, made larger, stands in for it.
HICON IconFiles::FromShell(const std::wstring& path, int size)
{
    SHFILEINFOW info{};
    if (size == SystemSize())
        return ::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICON) ? info.hIcon
                                                                                                   : nullptr;
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_SYSICONINDEX))
        return nullptr;
    const int list = ImageListFor(size);
    CIconHandle icon(FromImageList(list, info.iIcon));
    if (icon && list == SHIL_JUMBO && OpaqueExtent(icon) <= kExtraLargeSize)
        if (const HICON larger = FromImageList(SHIL_EXTRALARGE, info.iIcon))
            icon.Reset(larger);
    return AtSize(icon.Detach(), size);
}

CImageListScope::CImageListScope(ImageListFunction function)
    : m_previous(std::exchange(CurrentImageLists(), function))
{
}

CImageListScope::~CImageListScope()
{
    CurrentImageLists() = m_previous;
}

bool IconFiles::ShellIconLocation(const std::wstring& path, std::wstring* file, int* index)
{
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICONLOCATION) ||
        !info.szDisplayName[0])
        return false;
    // A registered icon may name its file through environment variables.
    wchar_t expanded[MAX_PATH] = {};
    const DWORD length = ::ExpandEnvironmentStringsW(info.szDisplayName, expanded, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return false;
    *file = expanded;
    *index = info.iIcon;
    return true;
}

bool IconFiles::ShellIndex(const std::wstring& path, int* index)
{
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_SYSICONINDEX))
        return false;
    *index = info.iIcon;
    return true;
}

HICON IconFiles::FromLocation(const std::wstring& path, int index, int size)
{
    switch (KindOf(path))
    {
    case FileKind::ProgramImage:
        return IsIntactProgramImage(path) ? FromProgramImage(path, index, size) : nullptr;
    case FileKind::IconFile:
    {
        CIconFileImage image;
        return index == 0 && image.Load(path) ? image.Create(size) : nullptr;
    }
    default:
        return nullptr;
    }
}
