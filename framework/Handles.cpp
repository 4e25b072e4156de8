#include "framework/Handles.h"

std::atomic<long>& HandleCounts::Gdi()
{
    static std::atomic<long> count{0};
    return count;
}

std::atomic<long>& HandleCounts::User()
{
    static std::atomic<long> count{0};
    return count;
}
