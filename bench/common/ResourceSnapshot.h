/*
 * Reads the process's resource counters into a plain value, so that two moments of a run can be
 * printed and subtracted. Take fills a snapshot, Print shows one, and PrintGrowth compares two of
 * them. The snapshot owns no handles and can be copied freely. TempFile, separate from this,
 * builds a path in the temporary folder.
 */
#pragma once
// What a long-use benchmark reports before and after: the object counts our handle owners keep
// (Wine's GetGuiResources answers 0), the system's own counts, handles and memory.
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <string>
#include "framework/Handles.h"

struct ResourceSnapshot
{
    long ownGdi;
    long ownUser;
    DWORD gdiObjects;
    DWORD userObjects;
    DWORD handles;
    SIZE_T workingSet;
    SIZE_T privateBytes;

    static ResourceSnapshot Take()
    {
        // Zeroed first, so a handle or memory query that fails leaves its fields at 0 instead of
        // garbage.
        ResourceSnapshot s{};
        s.ownGdi = HandleCounts::Gdi();
        s.ownUser = HandleCounts::User();
        s.gdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
        s.userObjects = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
        ::GetProcessHandleCount(::GetCurrentProcess(), &s.handles);
        PROCESS_MEMORY_COUNTERS memory{};
        // The call requires the structure's size to be set beforehand.
        memory.cb = sizeof(memory);
        if (::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory)))
        {
            s.workingSet = memory.WorkingSetSize;
            // PagefileUsage is the process's commit charge, so it counts private memory that is
            // not resident too.
            s.privateBytes = memory.PagefileUsage;
        }
        return s;
    }

    void Print(const char* when) const
    {
        std::printf("  %-24s own GDI %4ld  own USER %4ld  GDI objects %5lu  USER objects %5lu  handles %6lu  "
                    "working set %7zu KiB  private %7zu KiB\n",
                    when, ownGdi, ownUser, static_cast<unsigned long>(gdiObjects),
                    static_cast<unsigned long>(userObjects), static_cast<unsigned long>(handles), workingSet / 1024,
                    privateBytes / 1024);
    }

    // Says where the USER and GDI counts come from: the system where it reports them (Windows),
    // otherwise only our own owners' counts, which still count every icon, font and bitmap ours.
    void PrintCountsSource() const
    {
        // Both must be 0: a process with windows but no GDI objects still has system counts.
        if (gdiObjects == 0 && userObjects == 0)
            std::printf("  The system reports no USER or GDI counts here (Wine answers 0); the own counts "
                        "are those of Tolvane's handle owners.\n");
        else
            std::printf("  USER and GDI objects as the system counts them; the own counts are those of "
                        "Tolvane's handle owners.\n");
    }

    // The earlier snapshot goes first; a positive number then means growth.
    static void PrintGrowth(const ResourceSnapshot& from, const ResourceSnapshot& to)
    {
        // The counts are unsigned, so they are cast before subtracting: 40 after 42 gives -2, not
        // 4294967294. Memory is divided after subtracting, so a change under 1024 bytes prints as
        // +0.
        std::printf("  growth: own GDI %+ld, own USER %+ld, GDI objects %+ld, USER objects %+ld, handles %+ld, "
                    "working set %+lld KiB, private %+lld KiB\n",
                    to.ownGdi - from.ownGdi, to.ownUser - from.ownUser,
                    static_cast<long>(to.gdiObjects) - static_cast<long>(from.gdiObjects),
                    static_cast<long>(to.userObjects) - static_cast<long>(from.userObjects),
                    static_cast<long>(to.handles) - static_cast<long>(from.handles),
                    (static_cast<long long>(to.workingSet) - static_cast<long long>(from.workingSet)) / 1024,
                    (static_cast<long long>(to.privateBytes) - static_cast<long long>(from.privateBytes)) / 1024);
    }
};

inline std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    // The folder from the system ends in a backslash, so the name follows directly. Nothing is
    // created, and the same name gives the same path again.
    return std::wstring(folder) + name;
}
