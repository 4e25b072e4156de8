#include "icons/IconFileImage.h"
#include <cstdint>
#include <cstring>
#include "framework/Handles.h"

namespace
{

// An icon file is read whole: no icon a person makes comes near this.
constexpr uint64_t kMostFileBytes = 16 * 1024 * 1024;
// Wider pictures than this are no icons.
constexpr uint32_t kMostPictureWidth = 1024;
constexpr WORD kIconFileType = 1;  // 2 is a cursor

#pragma pack(push, 1)
struct IconDirectory
{
    WORD reserved;
    WORD type;
    WORD count;
};

struct IconDirectoryEntry
{
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitsPerPixel;
    DWORD length;
    DWORD offset;
};
#pragma pack(pop)

const BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, then the first chunk, which must be the header: length, type, 13 bytes, CRC.
constexpr size_t kPngHeaderEnd = sizeof(kPngSignature) + 4 + 4 + 13 + 4;

uint32_t BigEndian(const BYTE* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// Bytes of one row of a bitmap, padded to whole 32-bit words.
uint64_t Stride(uint64_t width, uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The resource format version CreateIconFromResourceEx takes.
constexpr DWORD kIconFormatVersion = 0x00030000;

}  // namespace

bool CIconFileImage::Load(const std::wstring& path)
{
    m_bytes.clear();
    m_pictures.clear();
    const CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || ::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size) ||
        size.QuadPart < static_cast<LONGLONG>(sizeof(IconDirectory)) ||
        static_cast<uint64_t>(size.QuadPart) > kMostFileBytes)
        return false;
    m_bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &read, nullptr) ||
        read != m_bytes.size() || !CheckDirectory())
    {
        m_bytes.clear();
        m_pictures.clear();
        return false;
    }
    return true;
}

// The directory's pictures all lie inside the file, after the directory, and are each sound: a
// file with one damaged picture counts as damaged.
bool CIconFileImage::CheckDirectory()
{
    IconDirectory directory{};
    std::memcpy(&directory, m_bytes.data(), sizeof(directory));
    if (directory.reserved != 0 || directory.type != kIconFileType || directory.count == 0)
        return false;
    const uint64_t entriesEnd = sizeof(directory) + uint64_t(directory.count) * sizeof(IconDirectoryEntry);
    if (entriesEnd > m_bytes.size())
        return false;
    for (WORD i = 0; i < directory.count; ++i)
    {
        IconDirectoryEntry entry{};
        std::memcpy(&entry, m_bytes.data() + sizeof(directory) + i * sizeof(entry), sizeof(entry));
        if (entry.length == 0 || entry.offset < entriesEnd || entry.offset > m_bytes.size() ||
            entry.length > m_bytes.size() - entry.offset)
            return false;
        Picture picture{entry.offset, entry.length, 0, 0};
        if (!CheckPicture(picture))
            return false;
        m_pictures.push_back(picture);
    }
    return true;
}

// A picture is a PNG image with its header, or a bitmap (colours, then the mask) whose header's
// sizes need no more bytes than the picture has.
bool CIconFileImage::CheckPicture(Picture& picture) const
{
    const BYTE* bytes = m_bytes.data() + picture.offset;
    if (picture.length >= sizeof(kPngSignature) && std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0)
    {
        const BYTE* header = bytes + sizeof(kPngSignature);
        constexpr uint32_t kPngHeaderLength = 13;
        if (picture.length < kPngHeaderEnd || BigEndian(header) != kPngHeaderLength ||
            std::memcmp(header + 4, "IHDR", 4) != 0)
            return false;
        const uint32_t width = BigEndian(header + 8);
        const uint32_t height = BigEndian(header + 12);
        if (width == 0 || height == 0 || width > kMostPictureWidth || height > kMostPictureWidth)
            return false;
        picture.width = static_cast<int>(width);
        picture.bitsPerPixel = 32;
        return true;
    }

    BITMAPINFOHEADER header{};
    if (picture.length < sizeof(header))
        return false;
    std::memcpy(&header, bytes, sizeof(header));
    // The height counts both the colours and the mask.
    if (header.biSize != sizeof(header) || header.biWidth <= 0 || uint32_t(header.biWidth) > kMostPictureWidth ||
        header.biHeight <= 0 || header.biHeight % 2 != 0 || uint32_t(header.biHeight / 2) > kMostPictureWidth ||
        header.biPlanes != 1 || header.biCompression != BI_RGB)
        return false;
    const WORD bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    constexpr uint64_t kMostColours = 256;
    const uint64_t fullPalette = bits <= 8 ? uint64_t(1) << bits : 0;
    if (header.biClrUsed > (bits <= 8 ? fullPalette : kMostColours))
        return false;
    const uint64_t colours = header.biClrUsed ? header.biClrUsed : fullPalette;
    const uint64_t rows = uint64_t(header.biHeight) / 2;
    const uint64_t needed = sizeof(header) + colours * sizeof(RGBQUAD) +
                            rows * (Stride(uint64_t(header.biWidth), bits) + Stride(uint64_t(header.biWidth), 1));
    if (needed > picture.length)
        return false;
    picture.width = header.biWidth;
    picture.bitsPerPixel = bits;
    return true;
}

HICON CIconFileImage::Create(int size) const
{
    // The smallest picture at least as big, the richest in colours among equals; else the biggest.
    const Picture* best = nullptr;
    for (const Picture& picture : m_pictures)
    {
        if (!best)
        {
            best = &picture;
            continue;
        }
        const bool fits = picture.width >= size;
        const bool bestFits = best->width >= size;
        if (fits != bestFits)
        {
            if (fits)
                best = &picture;
            continue;
        }
        const bool better = picture.width == best->width ? picture.bitsPerPixel > best->bitsPerPixel
                                                         : (fits ? picture.width < best->width : picture.width > best->width);
        if (better)
            best = &picture;
    }
    if (!best)
        return nullptr;
    // The system reads the checked copy, never the file.
    return ::CreateIconFromResourceEx(const_cast<BYTE*>(m_bytes.data() + best->offset), static_cast<DWORD>(best->length),
                                      TRUE, kIconFormatVersion, size, size, LR_DEFAULTCOLOR);
}
