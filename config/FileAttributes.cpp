/*
 * Sends attribute queries through one atomic function pointer that a scope object swaps for its
 * lifetime.
 */
#include "config/FileAttributes.h"
#include <atomic>

namespace
{

std::atomic<FileAttributesFunction>& CurrentFunction()
{
    static std::atomic<FileAttributesFunction> function{&::GetFileAttributesW};
    return function;
}

}  // namespace

DWORD FileAttributes(const std::wstring& path)
{
    return CurrentFunction().load()(path.c_str());
}

CFileAttributesScope::CFileAttributesScope(FileAttributesFunction function)
    : m_previous(CurrentFunction().exchange(function))
{
}

CFileAttributesScope::~CFileAttributesScope()
{
    // Nested scopes must end in reverse order, or a stale function comes back.
    CurrentFunction() = m_previous;
}
