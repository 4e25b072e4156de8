#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "framework/Handles.h"

class CFrontRequestWindow;

// The one Tolvane of a configuration file in this session. The first start of a file holds it
// for its whole run; a later start of the same file asks that Tolvane to bring its window to the
// front instead of opening a second. The same file is the same full long path, ignoring case as
// Windows does.
class CFileInstance
{
public:
    // `file`: the configuration's full long path.
    explicit CFileInstance(const std::wstring& file);
    ~CFileInstance();
    CFileInstance(const CFileInstance&) = delete;
    CFileInstance& operator=(const CFileInstance&) = delete;

    // Takes the file for this process and answers true; or, while another Tolvane has it, has
    // that one bring its window (or the box in front of it) to the front and answers false. One
    // still starting is waited for; one that ends meanwhile is taken over from. True as well
    // where the system gives no such names: this process then opens a window of its own, as it
    // always did.
    bool Claim();

private:
    using CMappedView = CUniqueHandle<void*, &::UnmapViewOfFile>;

    std::wstring m_name;
    CHandle m_mutex;    // held by the file's Tolvane while it runs
    CHandle m_mapping;  // where it names the window that takes the requests
    CMappedView m_view;
    std::unique_ptr<CFrontRequestWindow> m_requests;  // while this process holds the file
};
