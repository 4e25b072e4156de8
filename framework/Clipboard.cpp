#include "framework/Clipboard.h"
#include <cstring>
#include "framework/Handles.h"

namespace
{
using CGlobalMemory = CUniqueHandle<HGLOBAL, &::GlobalFree>;

// The text in moveable global memory, as the clipboard takes it; none when out of memory.
CGlobalMemory GlobalText(const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    CGlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    void* data = memory ? ::GlobalLock(memory) : nullptr;
    if (!data)
        return {};
    std::memcpy(data, text.c_str(), bytes);
    ::GlobalUnlock(memory);
    return memory;
}

constexpr int kClipboardAttempts = 20;
constexpr DWORD kClipboardRetryMs = 25;

bool OpenClipboardSoon(HWND owner)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt)
    {
        if (::OpenClipboard(owner))
            return true;
        ::Sleep(kClipboardRetryMs);
    }
    return false;
}
}

bool CopyToClipboard(HWND owner, const std::wstring& text)
{
    CGlobalMemory memory = GlobalText(text);
    if (!memory || !OpenClipboardSoon(owner))
        return false;
    const auto close = ScopeExit([] { ::CloseClipboard(); });
    if (!::EmptyClipboard() || !::SetClipboardData(CF_UNICODETEXT, memory))
        return false;
    // Once the clipboard has taken the memory, it frees it.
    memory.Detach();
    return true;
}
