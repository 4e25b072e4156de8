// A button's own picture, from its icon attribute: icon files and programs read safely, and
// the target's own icon whenever the named one cannot be had. The files are made here.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "icons/IconCache.h"
#include "icons/IconFileImage.h"
#include "icons/ProgramImage.h"
#include "config/CommandItem.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/icons/IconOf.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/icons/IconPixels.h"

namespace
{

std::wstring TestProgram()
{
    wchar_t path[MAX_PATH] = {};
    return std::wstring(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
}

std::wstring InTestFolder(const std::wstring& name)
{
    const std::wstring program = TestProgram();
    return program.substr(0, program.rfind(L'\\') + 1) + name;
}

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutBig32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// One picture of one colour, opaque: a 32-bit bitmap with its mask, or a PNG image.
struct Picture
{
    int size;
    COLORREF colour;
    bool png = false;
};

std::string BitmapPicture(const Picture& picture)
{
    std::string out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(picture.size));
    Put32(out, static_cast<uint32_t>(picture.size * 2));  // colours and mask
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int i = 0; i < picture.size * picture.size; ++i)
    {
        out += static_cast<char>(GetBValue(picture.colour));
        out += static_cast<char>(GetGValue(picture.colour));
        out += static_cast<char>(GetRValue(picture.colour));
        out += '\xFF';
    }
    const int maskStride = (picture.size + 31) / 32 * 4;
    out += std::string(static_cast<size_t>(maskStride * picture.size), '\0');
    return out;
}

// A PNG image whose pixels are stored without compression (deflate's stored blocks).
std::string PngPicture(const Picture& picture)
{
    std::string raw;
    for (int y = 0; y < picture.size; ++y)
    {
        raw += '\0';  // no filter
        for (int x = 0; x < picture.size; ++x)
        {
            raw += static_cast<char>(GetRValue(picture.colour));
            raw += static_cast<char>(GetGValue(picture.colour));
            raw += static_cast<char>(GetBValue(picture.colour));
            raw += '\xFF';
        }
    }
    std::string zlib = "\x78\x01";
    for (size_t at = 0; at < raw.size();)
    {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
        Put16(zlib, static_cast<uint32_t>(length));
        Put16(zlib, static_cast<uint32_t>(~length & 0xFFFF));
        zlib += raw.substr(at, length);
        at += length;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, (b << 16) | a);
    const auto chunk = [](const char* type, const std::string& data) {
        std::string out;
        PutBig32(out, static_cast<uint32_t>(data.size()));
        const std::string typed = std::string(type) + data;
        return out + typed + [&] { std::string crc; PutBig32(crc, Crc32(typed)); return crc; }();
    };
    std::string header;
    PutBig32(header, static_cast<uint32_t>(picture.size));
    PutBig32(header, static_cast<uint32_t>(picture.size));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, colours with alpha
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// An icon file of the given pictures.
std::string IconFile(const std::vector<Picture>& pictures)
{
    std::string directory, images;
    Put16(directory, 0);
    Put16(directory, 1);
    Put16(directory, static_cast<uint32_t>(pictures.size()));
    size_t offset = 6 + 16 * pictures.size();
    for (const Picture& picture : pictures)
    {
        const std::string image = picture.png ? PngPicture(picture) : BitmapPicture(picture);
        directory += static_cast<char>(picture.size >= 256 ? 0 : picture.size);
        directory += static_cast<char>(picture.size >= 256 ? 0 : picture.size);
        directory += std::string(2, '\0');
        Put16(directory, 1);
        Put16(directory, 32);
        Put32(directory, static_cast<uint32_t>(image.size()));
        Put32(directory, static_cast<uint32_t>(offset));
        offset += image.size();
        images += image;
    }
    return directory + images;
}


constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 210);
constexpr COLORREF kMagenta = RGB(200, 0, 200);

std::string GoodIcons()
{
    return IconFile({{16, kRed}, {32, kGreen}, {48, kBlue}});
}

// The bytes of a good icon file with one field changed: at `at`, the 32-bit value `value`.
std::string Changed(std::string bytes, size_t at, uint32_t value, size_t width = 4)
{
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Where the second picture's bitmap header starts in GoodIcons(), and the directory's fields.
constexpr size_t kCount = 4;
constexpr size_t kSecondEntry = 6 + 16;
constexpr size_t kEntryLength = 8;
constexpr size_t kEntryOffset = 12;

size_t SecondPicture(const std::string& icons)
{
    return static_cast<uint8_t>(icons[kSecondEntry + kEntryOffset]) |
           (static_cast<uint8_t>(icons[kSecondEntry + kEntryOffset + 1]) << 8);
}

}  // namespace

// A button's icon attribute as users write it, and what the button shows: the named picture,
// at the size asked for, when the file is sound and holds it; otherwise the target's own icon,
// and for a missing target the red cross. No damaged file harms the process.
TEST(IconAttribute, TheNamedPictureOrTheTargetsOwn)
{
    const std::string good = GoodIcons();
    const size_t second = SecondPicture(good);
    const std::string notepad = configtest::ReadFileBytes(L"C:\\windows\\notepad.exe");
    const std::wstring target = L"C:\\windows\\regedit.exe";
    const HICON cross = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MISSING_TARGET));

    enum Shows
    {
        Own,          // the colour given
        TargetsOwn,   // the same icon as the button without the attribute
        LikeProgram,  // the pixels of the program named, drawn as a button of its own
        Cross,        // the red cross itself
    };
    struct
    {
        const char* name;
        std::string bytes;      // the file written
        bool sound;             // what the check of the file answers
        const wchar_t* suffix;  // appended to the file's name: an index
        int size;
        Shows shows;
        COLORREF colour = 0;
        std::wstring command = L"C:\\windows\\regedit.exe";
        const wchar_t* extension = L".ico";
        bool written = true;
    } const rows[] = {
        {"an icon file", good, true, L"", 32, Own, kGreen},
        {"the nearest larger picture, made smaller", good, true, L"", 40, Own, kBlue},
        {"only smaller pictures: the biggest, made larger", IconFile({{16, kRed}, {32, kGreen}}), true, L"", 48, Own,
         kGreen},
        {"a PNG picture", IconFile({{32, kGreen}, {64, kMagenta, true}}), true, L"", 64, Own, kMagenta},
        {"index 0 written", good, true, L",0", 32, Own, kGreen},
        {"another index of an icon file", good, true, L",1", 32, TargetsOwn},
        {"no such file", "", false, L"", 32, TargetsOwn, 0, target, L".ico", false},
        {"an empty file", std::string(), false, L"", 32, TargetsOwn},
        {"cut in the middle of a picture", good.substr(0, second + 700), false, L"", 32, TargetsOwn},
        {"cut inside the directory", good.substr(0, 20), false, L"", 32, TargetsOwn},
        {"a directory counting more pictures than it holds", Changed(good, kCount, 200, 2), false, L"", 32,
         TargetsOwn},
        {"a picture past the end", Changed(good, kSecondEntry + kEntryOffset, uint32_t(good.size() + 16)), false, L"",
         32, TargetsOwn},
        {"a picture longer than the file", Changed(good, kSecondEntry + kEntryLength, 0x7FFFFFFF), false, L"", 32,
         TargetsOwn},
        {"a picture inside the directory", Changed(good, kSecondEntry + kEntryOffset, 0), false, L"", 32, TargetsOwn},
        {"a bitmap wider than any icon", Changed(good, second + 4, 5000), false, L"", 32, TargetsOwn},
        {"a bitmap taller than its bytes", Changed(good, second + 8, 2 * 200), false, L"", 32, TargetsOwn},
        {"a bitmap of 7 bits a pixel", Changed(good, second + 14, 7, 2), false, L"", 32, TargetsOwn},
        {"a compressed bitmap", Changed(good, second + 16, BI_RLE8), false, L"", 32, TargetsOwn},
        {"a cursor file", Changed(good, 2, 2, 2), false, L"", 32, TargetsOwn},
        {"text named like an icon", "not an icon at all", false, L"", 32, TargetsOwn},
        {"a program's first picture", notepad, true, L"", 32, LikeProgram, 0, target, L".exe"},
        {"a program's first picture at another size", notepad, true, L"", 48, LikeProgram, 0, target, L".exe"},
        {"a program cut short", notepad.substr(0, 4096), false, L"", 32, TargetsOwn, 0, target, L".exe"},
        {"a program's picture past its last", notepad, true, L",500", 32, TargetsOwn, 0, target, L".exe"},
        {"a missing target keeps its red cross", good, true, L"", 32, Cross, 0, L"C:\\windows\\no-such-tool.exe"},
        {"an address", good, true, L"", 32, Own, kGreen, L"https://example.org/"},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring file = InTestFolder(L"own-icon-" + std::to_wstring(++index) + row.extension);
        if (row.written)
            std::ofstream(std::filesystem::path(file), std::ios::binary) << row.bytes;
        const bool program = std::wstring(row.extension) == L".exe";
        EXPECT_EQ(program ? IsIntactProgramImage(file) : CIconFileImage().Load(file), row.sound);
        const CCommandItem item(L"b", row.command, std::wstring(), CIconLocation::Parse(file + row.suffix));
        const HICON icon = IconOf(item, row.size);
        ASSERT_NE(icon, nullptr);
        switch (row.shows)
        {
        case Own:
            EXPECT_EQ(Middle(icon, row.size), row.colour);
            break;
        case TargetsOwn:
            EXPECT_EQ(icon, IconOf(CCommandItem(L"b", row.command), row.size));
            break;
        case LikeProgram:
            EXPECT_EQ(Pixels(icon, row.size), Pixels(IconOf(CCommandItem(L"b", file), row.size), row.size));
            EXPECT_NE(Pixels(icon, row.size), Pixels(IconOf(CCommandItem(L"b", target), row.size), row.size));
            break;
        case Cross:
            EXPECT_EQ(icon, cross);
            break;
        }
        std::filesystem::remove(file);
    }
}

// A program's picture named by its resource identifier, as shortcuts do ("file,-207"): this
// test program's own red cross.
TEST(IconAttribute, AResourceIdentifierNamesThePicture)
{
    const CCommandItem item(L"b", L"C:\\windows\\regedit.exe", std::wstring(),
                            CIconLocation::Parse(TestProgram() + L",-" + std::to_wstring(IDI_MISSING_TARGET)));
    for (int size : {32, 48})
    {
        SCOPED_TRACE(size);
        const HICON icon = IconOf(item, size);
        ASSERT_NE(icon, nullptr);
        const CIconHandle cross(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                                MAKEINTRESOURCEW(IDI_MISSING_TARGET), IMAGE_ICON, size,
                                                                size, LR_DEFAULTCOLOR)));
        EXPECT_EQ(Pixels(icon, size), Pixels(cross, size));
        EXPECT_NE(Pixels(icon, size), Pixels(IconOf(CCommandItem(L"b", L"C:\\windows\\regedit.exe"), size), size));
    }
}

// An icon attribute naming a pipe that never writes gets the target's own icon at once: the
// worker reads only files on disk, so no read can hold it and every page's pictures behind it.
TEST(IconAttribute, APipeIsNotRead)
{
    const std::wstring pipe = L"\\\\.\\pipe\\tolvane-icon-test-" + std::to_wstring(::GetCurrentProcessId());
    CHandle server(::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr));
    ASSERT_TRUE(server);
    const std::wstring target = L"C:\\windows\\regedit.exe";
    const CCommandItem item(L"b", target, std::wstring(), CIconLocation::Parse(pipe));
    const HICON icon = IconOf(item);
    // A worker held in a read of the pipe is let go, for the tests that follow.
    server.Reset();
    ASSERT_NE(icon, nullptr) << "the worker was held by the pipe";
    EXPECT_EQ(icon, IconOf(CCommandItem(L"b", target)));
}
