#include "app/ModuleVersion.h"
#include "framework/Characters.h"
#include "framework/Handles.h"
#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{
constexpr DWORD kFixedSignature = 0xFEEF04BD;
// Without a translation table strings are looked up as U.S. English, Windows Latin 1.
constexpr WORD kDefaultLanguage = 0x0409;
constexpr WORD kDefaultCodePage = 1252;
constexpr DWORD kPathCapacity = MAX_PATH;
constexpr size_t kLineCapacity = 99;
} // namespace

CModuleVersion::CModuleVersion() : VS_FIXEDFILEINFO{}, translation{kDefaultLanguage, kDefaultCodePage} {}

bool CModuleVersion::Read(const wchar_t* moduleName)
{
    // Everything is reset first, so a read that fails early leaves nothing from an earlier module
    // behind.
    translation = {kDefaultLanguage, kDefaultCodePage};
    static_cast<VS_FIXEDFILEINFO&>(*this) = VS_FIXEDFILEINFO{};
    versionData.clear();
    fileName.clear();

    // A null name gives the program's own handle. The call adds no reference, so a module found
    // here must not be freed.
    HMODULE module = ::GetModuleHandleW(moduleName);
    // Frees, on every path, a module loaded only for this read.
    const CLibrary loaded(!module && moduleName ? ::LoadLibraryW(moduleName) : nullptr);
    if (!module)
        module = loaded;
    if (!module)
        return false;

    wchar_t path[kPathCapacity];
    const DWORD length = ::GetModuleFileNameW(module, path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) // a cut path names another file
        return false;
    fileName.assign(path, length);

    const DWORD size = ::GetFileVersionInfoSizeW(fileName.c_str(), nullptr);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(fileName.c_str(), 0, size, block.data()))
        return false;
    // Stored only once filled: GetString takes a non-empty block as readable.
    versionData = std::move(block);

    void* fixed = nullptr;
    UINT fixedBytes = 0;
    if (!::VerQueryValueW(versionData.data(), L"\\", &fixed, &fixedBytes) || !fixed ||
        fixedBytes < sizeof(VS_FIXEDFILEINFO))
        return false;
    std::memcpy(static_cast<VS_FIXEDFILEINFO*>(this), fixed, sizeof(VS_FIXEDFILEINFO));

    void* table = nullptr;
    UINT tableBytes = 0;
    // Only the first table entry is copied; without one the defaults set above stay.
    if (::VerQueryValueW(versionData.data(), L"\\VarFileInfo\\Translation", &table, &tableBytes) && table &&
        tableBytes >= sizeof(Translation))
        std::memcpy(&translation, table, sizeof(Translation));

    // On a wrong signature the block stays, so GetString can still find strings.
    return dwSignature == kFixedSignature;
}

std::wstring CModuleVersion::GetString(const wchar_t* key) const
{
    if (versionData.empty() || !key)
        return {};
    wchar_t block[32];
    // The defaults 0x0409 and 1252 (0x04e4) give "\StringFileInfo\040904e4\", 25 characters, which
    // fits the buffer.
    std::swprintf(block, sizeof(block) / sizeof(block[0]), L"\\StringFileInfo\\%04x%04x\\",
                  static_cast<unsigned>(translation.language), static_cast<unsigned>(translation.codePage));
    const std::wstring subBlock = block + std::wstring(key);

    void* value = nullptr;
    UINT characters = 0;
    if (!::VerQueryValueW(versionData.data(), subBlock.c_str(), &value, &characters) || !value)
        return {};
    const wchar_t* text = static_cast<const wchar_t*>(value);
    // The reported length can include the terminator, so the text ends at the first null.
    return std::wstring(text, std::find(text, text + characters, L'\0'));
}

std::wstring FormatVersion(unsigned major, unsigned minor, const std::wstring& copyright)
{
    const std::wstring minorText = std::to_wstring(minor);
    // Minor 5 becomes "05", while 12 stays "12".
    std::wstring line = L"Version " + std::to_wstring(major) + L"." + (minor < 10 ? L"0" : L"") + minorText +
                        L". " + copyright;
    line.resize(LengthOfWholeCharacters(line, kLineCapacity));
    return line;
}

std::optional<std::wstring> FormatModuleVersionLine(const wchar_t* moduleName)
{
    CModuleVersion version;
    if (!version.Read(moduleName))
        return std::nullopt;
    return FormatVersion(HIWORD(version.dwFileVersionMS), LOWORD(version.dwFileVersionMS),
                         version.GetString(L"LegalCopyright"));
}

std::optional<std::wstring> FormatVersionLine()
{
    return FormatModuleVersionLine(nullptr);
}
