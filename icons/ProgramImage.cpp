#include "icons/ProgramImage.h"
#include <windows.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include "framework/Handles.h"

namespace
{

// Reads parts of a file by offset; every read must lie wholly inside the file. The file is read
// in blocks, the last few kept: the resource tree of a system library is thousands of small
// records side by side, each a call to the file system if read alone (445 ms for shell32.dll
// under Wine).
class CBoundedFile
{
public:
    explicit CBoundedFile(const std::wstring& path)
        : m_file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        LARGE_INTEGER size{};
        if (m_file && ::GetFileType(m_file.Get()) == FILE_TYPE_DISK && ::GetFileSizeEx(m_file.Get(), &size))
            m_size = static_cast<uint64_t>(size.QuadPart);
    }

    uint64_t Size() const { return m_size; }

    bool Contains(uint64_t offset, uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }

    bool Read(uint64_t offset, void* into, DWORD length) const
    {
        if (!Contains(offset, length))
            return false;
        BYTE* out = static_cast<BYTE*>(into);
        while (length > 0)
        {
            const std::vector<BYTE>* block = Block(offset / kBlockBytes);
            const size_t within = static_cast<size_t>(offset % kBlockBytes);
            if (!block || block->size() <= within)
                return false;
            const DWORD part = static_cast<DWORD>(std::min<size_t>(length, block->size() - within));
            std::memcpy(out, block->data() + within, part);
            out += part;
            offset += part;
            length -= part;
        }
        return true;
    }

    template <class T>
    bool Read(uint64_t offset, T& into) const
    {
        return Read(offset, &into, sizeof(T));
    }

private:
    static constexpr uint64_t kBlockBytes = 64 * 1024;
    static constexpr size_t kBlocksKept = 8;

    // The block at `index`, read now unless kept; null when it cannot be read whole.
    const std::vector<BYTE>* Block(uint64_t index) const
    {
        for (const auto& kept : m_blocks)
            if (kept.first == index)
                return &kept.second;
        const uint64_t start = index * kBlockBytes;
        std::vector<BYTE> bytes(static_cast<size_t>(std::min(kBlockBytes, m_size - start)));
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(start);
        at.OffsetHigh = static_cast<DWORD>(start >> 32);
        DWORD read = 0;
        if (!::ReadFile(m_file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, &at) ||
            read != bytes.size())
            return nullptr;
        if (m_blocks.size() == kBlocksKept)
            m_blocks.erase(m_blocks.begin());
        m_blocks.emplace_back(index, std::move(bytes));
        return &m_blocks.back().second;
    }

    CHandle m_file;
    uint64_t m_size = 0;
    mutable std::vector<std::pair<uint64_t, std::vector<BYTE>>> m_blocks;  // the oldest first
};

// The resource tree as the icon reader walks it: the root's entries, and below the icon and
// icon group types every directory, name and data entry.
class CResourceCheck
{
public:
    CResourceCheck(const CBoundedFile& file, const std::vector<IMAGE_SECTION_HEADER>& sections,
                   uint64_t treeOffset, uint64_t treeLength)
        : m_file(file), m_sections(sections), m_treeOffset(treeOffset), m_treeLength(treeLength)
    {
    }

    bool Check() { return Directory(0, 0, 0); }

private:
    static constexpr WORD kIconType = 3;        // RT_ICON
    static constexpr WORD kIconGroupType = 14;  // RT_GROUP_ICON
    // The type, name and language levels.
    static constexpr int kLevels = 3;
    // A damaged tree may point back into itself; this many entries is more than any program has.
    static constexpr unsigned kMostEntries = 100000;

    bool InTree(uint64_t offset, uint64_t length) const
    {
        return offset <= m_treeLength && length <= m_treeLength - offset;
    }

    // `type` is the resource type of the subtree (0 at the root).
    bool Directory(uint32_t offset, int level, WORD type)
    {
        IMAGE_RESOURCE_DIRECTORY directory{};
        if (!InTree(offset, sizeof(directory)) || !m_file.Read(m_treeOffset + offset, directory))
            return false;
        const uint32_t count = uint32_t(directory.NumberOfNamedEntries) + directory.NumberOfIdEntries;
        const uint64_t entriesOffset = uint64_t(offset) + sizeof(directory);
        if (!InTree(entriesOffset, uint64_t(count) * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY)))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (++m_entries > kMostEntries)
                return false;
            IMAGE_RESOURCE_DIRECTORY_ENTRY entry{};
            if (!m_file.Read(m_treeOffset + entriesOffset + i * sizeof(entry), entry))
                return false;
            if (entry.NameIsString && !NameString(entry.NameOffset))
                return false;
            // Only icons and icon groups are read below the root.
            if (level == 0 && (entry.NameIsString || (entry.Id != kIconType && entry.Id != kIconGroupType)))
                continue;
            const WORD subtreeType = level == 0 ? entry.Id : type;
            const bool isDirectory = entry.DataIsDirectory != 0;
            if (isDirectory != (level + 1 < kLevels))
                return false;
            if (isDirectory ? !Directory(entry.OffsetToDirectory, level + 1, subtreeType)
                            : !Data(entry.OffsetToData, subtreeType))
                return false;
        }
        return true;
    }

    bool NameString(uint32_t offset) const
    {
        WORD length = 0;
        return InTree(offset, sizeof(length)) && m_file.Read(m_treeOffset + offset, length) &&
               InTree(uint64_t(offset) + sizeof(length), uint64_t(length) * sizeof(wchar_t));
    }

    // A resource's bytes are named by their address in the image: they must map into the file.
    // An icon group also holds its own count of pictures, which must fit its size.
    bool Data(uint32_t offset, WORD type) const
    {
        IMAGE_RESOURCE_DATA_ENTRY data{};
        if (!InTree(offset, sizeof(data)) || !m_file.Read(m_treeOffset + offset, data))
            return false;
        for (const IMAGE_SECTION_HEADER& section : m_sections)
        {
            const uint64_t start = section.VirtualAddress;
            const uint64_t rawLength = section.SizeOfRawData;
            if (data.OffsetToData < start || uint64_t(data.OffsetToData) + data.Size > start + rawLength)
                continue;
            const uint64_t fileOffset = uint64_t(section.PointerToRawData) + (data.OffsetToData - start);
            if (!m_file.Contains(fileOffset, data.Size))
                return false;
            if (type != kIconGroupType)
                return true;
            // The group's header: reserved, type, count; then 14 bytes per picture.
            WORD header[3] = {};
            constexpr uint64_t kGroupEntrySize = 14;
            return data.Size >= sizeof(header) && m_file.Read(fileOffset, header) &&
                   sizeof(header) + header[2] * kGroupEntrySize <= data.Size;
        }
        return false;
    }

    const CBoundedFile& m_file;
    const std::vector<IMAGE_SECTION_HEADER>& m_sections;
    uint64_t m_treeOffset;
    uint64_t m_treeLength;
    unsigned m_entries = 0;
};

}  // namespace

bool IsIntactProgramImage(const std::wstring& path)
{
    const CBoundedFile file(path);
    IMAGE_DOS_HEADER dos{};
    if (!file.Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0)
        return false;

    const uint64_t ntOffset = static_cast<uint64_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!file.Read(ntOffset, signature) || signature != IMAGE_NT_SIGNATURE ||
        !file.Read(ntOffset + sizeof(signature), header))
        return false;

    // The resource directory's place, from the optional header of either width.
    const uint64_t optionalOffset = ntOffset + sizeof(signature) + sizeof(header);
    WORD magic = 0;
    if (!file.Read(optionalOffset, magic))
        return false;
    IMAGE_DATA_DIRECTORY resources{};
    if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    {
        IMAGE_OPTIONAL_HEADER64 optional{};
        if (header.SizeOfOptionalHeader < sizeof(optional) || !file.Read(optionalOffset, optional))
            return false;
        if (optional.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_RESOURCE)
            resources = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    }
    else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    {
        IMAGE_OPTIONAL_HEADER32 optional{};
        if (header.SizeOfOptionalHeader < sizeof(optional) || !file.Read(optionalOffset, optional))
            return false;
        if (optional.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_RESOURCE)
            resources = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    }
    else
    {
        return false;
    }

    // The loader takes no more sections than this.
    constexpr WORD kMostSections = 96;
    if (header.NumberOfSections > kMostSections)
        return false;
    std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
    const uint64_t sectionsOffset = optionalOffset + header.SizeOfOptionalHeader;
    if (!sections.empty() &&
        !file.Read(sectionsOffset, sections.data(), static_cast<DWORD>(sections.size() * sizeof(sections[0]))))
        return false;
    for (const IMAGE_SECTION_HEADER& section : sections)
        if (!file.Contains(section.PointerToRawData, section.SizeOfRawData))
            return false;

    if (resources.VirtualAddress == 0)
        return true;  // no resources, so no icon to read
    for (const IMAGE_SECTION_HEADER& section : sections)
    {
        const uint32_t start = section.VirtualAddress;
        if (resources.VirtualAddress < start || resources.VirtualAddress - start >= section.SizeOfRawData)
            continue;
        const uint32_t within = resources.VirtualAddress - start;
        CResourceCheck check(file, sections, uint64_t(section.PointerToRawData) + within,
                             section.SizeOfRawData - within);
        return check.Check();
    }
    return false;
}
