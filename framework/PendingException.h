#pragma once
#include <exception>

// Exceptions must not unwind through the system's window procedure frames. The procedure
// boundary parks the exception here; the message loop (or the Create call that sent the
// message) rethrows it on our side of the system.
namespace PendingException
{
// Keeps the first exception; later ones while it is pending are dropped.
void Store(std::exception_ptr exception);
bool Any();
void RethrowIfAny();
void Clear();
}

// Runs a window procedure body; any exception is parked and `fallback` is returned instead.
template <class Body, class Result>
Result GuardWindowProc(Body&& body, Result fallback)
{
    try
    {
        return body();
    }
    catch (...)
    {
        PendingException::Store(std::current_exception());
        return fallback;
    }
}
