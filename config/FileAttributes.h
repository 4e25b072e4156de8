#pragma once
#include <windows.h>
#include <string>

// The attributes of a file or folder (GetFileAttributesW): INVALID_FILE_ATTRIBUTES when there
// is none. Every check of whether an entry's target exists asks here. A disk or share that does
// not answer holds the caller for as long as the system waits, so no window's thread asks.
DWORD FileAttributes(const std::wstring& path);

// For its lifetime, a scope puts another function in the place of the system's, so that a slow
// or unreachable file system can be stood in for. Any thread may ask meanwhile.
using FileAttributesFunction = DWORD(WINAPI*)(LPCWSTR);

class CFileAttributesScope
{
public:
    explicit CFileAttributesScope(FileAttributesFunction function);
    ~CFileAttributesScope();
    CFileAttributesScope(const CFileAttributesScope&) = delete;
    CFileAttributesScope& operator=(const CFileAttributesScope&) = delete;

private:
    FileAttributesFunction m_previous;
};
