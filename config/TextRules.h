#pragma once
// The rules a file's texts are read by: which sections are meant for this computer, what a
// setting's value means, and what a text becomes with definitions and environment variables
// put in. The reader applies them as it reads; the document answers settings by them.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "config/NamedList.h"

// The attributes of one element: (local name, value) in document order.
using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// No real command comes near this; a file whose definitions multiply past it would take the
// memory of the machine.
constexpr size_t kMaxExpandedLength = 1024 * 1024;

// A normalised text that would pass kMaxExpandedLength.
class CTextTooLong : public std::length_error
{
public:
    CTextTooLong() : std::length_error("Expanded text too long") {}
};

// Whether a section with these attributes is meant for the computer of this name.
bool AppliesToComputer(const AttributeList& attributes, const std::wstring& computerName);

// Whether a setting's value reads as 0 or 1: an optional sign, any number of zeros, then 0 or 1
// ("-" only before a 0).
bool IsBoolSetting(const std::wstring& value);

// The setting's value read as 0 or 1; `defaultValue` when the key is absent. Throws the
// conversion's error for any other value.
bool ReadBoolSetting(const CNamedList<CNamedValue>& settings, const std::wstring& key, bool defaultValue);

// What becomes of the apostrophes written in a text: double quotes, or (in an address)
// nothing. Those that definitions' values and environment variables bring stay as they are.
enum class Apostrophes
{
    ToQuotes,
    Keep,
};

// The text as written in the file with the definitions (keys written %name%) and environment
// variables put in. Throws CTextTooLong past kMaxExpandedLength.
std::wstring NormaliseText(const std::wstring& text, const CNamedList<CNamedValue>& defines,
                           Apostrophes apostrophes = Apostrophes::ToQuotes);
// The same into `result`, `scratch` the room it works in: a load of many texts reuses both.
void NormaliseText(std::wstring_view text, const CNamedList<CNamedValue>& defines, Apostrophes apostrophes,
                   std::wstring& result, std::wstring& scratch);
