#pragma once
#include <stdexcept>
#include <string>

// A load message: what() is the message as always shown, word for word; Where() says where in
// the file and what it refused, as a second line for a person to act on.
class CLoadError : public std::runtime_error
{
public:
    CLoadError(const std::string& message, std::wstring where) : std::runtime_error(message), m_where(std::move(where)) {}
    const std::wstring& Where() const { return m_where; }

private:
    std::wstring m_where;
};
