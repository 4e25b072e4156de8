#include "icons/IconFiles.h"
#include <shellapi.h>
#include <shlobj.h>
#include <commoncontrols.h>
#include <cstring>
#include "icons/IconFileImage.h"
#include "icons/ProgramImage.h"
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

// The system's image list whose pictures are the smallest at least `size` pixels big.
int ImageListFor(int size)
{
    constexpr int kLargeSize = 32;
    constexpr int kExtraLargeSize = 48;
    if (size <= kLargeSize)
        return SHIL_LARGE;
    return size <= kExtraLargeSize ? SHIL_EXTRALARGE : SHIL_JUMBO;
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

}  // namespace

int IconFiles::SystemSize()
{
    return ::GetSystemMetrics(SM_CXICON);
}

// At the system's own size, its own reader; at another, the default extractor, which takes the
// nearest picture the file holds.
HICON IconFiles::FromProgram(const std::wstring& path, int size)
{
    HICON icon = nullptr;
    if (size == SystemSize())
        return ::ExtractIconExW(path.c_str(), 0, &icon, nullptr, 1) == 0 ? nullptr : icon;
    if (::SHDefExtractIconW(path.c_str(), 0, 0, &icon, nullptr, static_cast<UINT>(size)) != S_OK)
        return nullptr;
    return AtSize(icon, size);
}

// At the system's own size as the shell gives it, at another from the system's image list of
// that size or the next larger.
HICON IconFiles::FromShell(const std::wstring& path, int size)
{
    SHFILEINFOW info{};
    if (size == SystemSize())
        return ::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_ICON) ? info.hIcon
                                                                                                   : nullptr;
    CComPtr<IImageList> images;
    HICON icon = nullptr;
    if (!::SHGetFileInfoW(path.c_str(), kAnyFileAttributes, &info, sizeof(info), SHGFI_SYSICONINDEX) ||
        FAILED(::SHGetImageList(ImageListFor(size), __uuidof(IImageList), reinterpret_cast<void**>(&images))) ||
        FAILED(images->GetIcon(info.iIcon, ILD_TRANSPARENT, &icon)))
        return nullptr;
    return AtSize(icon, size);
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
    {
        HICON icon = nullptr;
        if (!IsIntactProgramImage(path) ||
            ::SHDefExtractIconW(path.c_str(), index, 0, &icon, nullptr, static_cast<UINT>(size)) != S_OK)
            return nullptr;
        return AtSize(icon, size);
    }
    case FileKind::IconFile:
    {
        CIconFileImage image;
        return index == 0 && image.Load(path) ? image.Create(size) : nullptr;
    }
    default:
        return nullptr;
    }
}
