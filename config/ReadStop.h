#pragma once
#include <string>

// Where reading the file stopped before its end, and why. Both the checks made before the
// parser and the parser itself end the input at a place; FirstStop says which of the two a
// warning tells.
struct CReadStop
{
    unsigned line = 0;  // 1-based where known
    unsigned column = 0;
    std::wstring reason;  // in plain words; empty while reading goes on
    // The parser met only the end of its input: where the input was cut before the parser, that
    // is the cut's doing, not a fault of its own.
    bool inputEnd = false;

    bool Stopped() const { return !reason.empty(); }
    bool Before(const CReadStop& other) const
    {
        return line < other.line || (line == other.line && column < other.column);
    }
};

// The stop a warning tells: the parser's own fault when it lies before the place the input was
// cut, otherwise the cut; whichever stopped when the other did not. Its place is at least line
// 1, column 1.
inline CReadStop FirstStop(const CReadStop& cut, const CReadStop& parser)
{
    CReadStop first = !cut.Stopped() || (parser.Stopped() && !parser.inputEnd && parser.Before(cut)) ? parser : cut;
    if (first.Stopped())
    {
        first.line = first.line ? first.line : 1;
        first.column = first.column ? first.column : 1;
    }
    return first;
}
