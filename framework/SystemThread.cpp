#include "framework/SystemThread.h"
#include <process.h>
#include <memory>
#include <new>

namespace
{

unsigned __stdcall Run(void* parameter)
{
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
    (*work)();
    return 0;
}

}  // namespace

CHandle StartSystemThread(std::function<void()> work)
{
    std::unique_ptr<std::function<void()>> owned(new (std::nothrow) std::function<void()>(std::move(work)));
    if (!owned)
        return CHandle();
    CHandle thread(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &Run, owned.get(), 0, nullptr)));
    if (thread)
        owned.release();  // the thread's now
    return thread;
}
