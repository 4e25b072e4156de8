#pragma once
// The configuration file as a stream that leaves other programs every right to the file: an
// editor that holds it with delete access (for its own rename over it), or that renames over it
// meanwhile, is neither refused nor keeps Tolvane from reading it.
#include <windows.h>
#include <objidl.h>
#include <string>
#include "framework/Handles.h"

// The file opened for reading, sharing reads, writes and deletes, as a stream that reads, seeks
// and tells its size; null when it cannot be opened, GetLastError saying why.
CComPtr<IStream> OpenSharedFileStream(const std::wstring& path);
