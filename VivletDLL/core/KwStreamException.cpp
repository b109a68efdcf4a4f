#include "core/KwStreamException.h"

#include <cstring>

static char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

KwStreamException::KwStreamException(int code, const char* text)
    : m_code(code), m_text(CopyText(text))
{
}

KwStreamException::KwStreamException(const KwStreamException& other)
    : m_code(other.m_code), m_text(CopyText(other.m_text))
{
}

KwStreamException& KwStreamException::operator=(const KwStreamException& other)
{
    if (this != &other) {
        char* text = CopyText(other.m_text);
        delete[] m_text;
        m_text = text;
        m_code = other.m_code;
    }
    return *this;
}

KwStreamException::~KwStreamException()
{
    delete[] m_text;
}

void KwStreamException::Raise(int code, const char* text)
{
    throw new KwStreamException(code, text);
}
