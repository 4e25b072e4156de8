#include "framework/PendingException.h"

namespace
{
// One user-interface thread: no lock. thread_local keeps a stray worker thread's failure on its side.
thread_local std::exception_ptr pending;
}

void PendingException::Store(std::exception_ptr exception)
{
    if (!pending)
        pending = std::move(exception);
}

bool PendingException::Any()
{
    return static_cast<bool>(pending);
}

void PendingException::RethrowIfAny()
{
    if (pending)
    {
        std::exception_ptr exception = pending;
        pending = nullptr;
        std::rethrow_exception(exception);
    }
}

void PendingException::Clear()
{
    pending = nullptr;
}
