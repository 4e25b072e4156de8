#include "config/Config.h"
#include <boost/algorithm/string/predicate.hpp>

namespace
{
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Equality of two characters folding A to Z only; the boost algorithms' locale predicates
// would fold far more.
struct IsEqualIgnoreAsciiCase
{
    bool operator()(wchar_t a, wchar_t b) const { return FoldAscii(a) == FoldAscii(b); }
};
}

bool EqualsIgnoreAsciiCase(const std::wstring& a, const std::wstring& b)
{
    return boost::algorithm::equals(a, b, IsEqualIgnoreAsciiCase());
}
