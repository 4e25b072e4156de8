#pragma once
#include <stdexcept>
#include <string>

// A load message: Message() is the message as always shown, word for word, and what() the same
// text in the narrow code page; Where() says where in the file and what it refused, as a second
// line for a person to act on.
class CLoadError : public std::runtime_error
{
public:
    CLoadError(std::wstring message, std::wstring where);
    const std::wstring& Message() const { return m_message; }
    const std::wstring& Where() const { return m_where; }

private:
    std::wstring m_message;
    std::wstring m_where;
};
