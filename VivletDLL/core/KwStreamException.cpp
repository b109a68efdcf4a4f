/*
 * Carries a code and a private copy of the text, so the text passed in need not outlive the throw.
 * Copies are made with strdup and must be released with free.
 */
#include "core/KwStreamException.h"

#include <cstdlib>
#include <cstring>

static char* CopyText(const char* text)
{
    return text ? strdup(text) : nullptr;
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
        // Copied before the old text is freed, and the self-assignment test avoids needless
        // copying.
        char* text = CopyText(other.m_text);
        std::free(m_text);
        m_text = text;
        m_code = other.m_code;
    }
    return *this;
}

KwStreamException::~KwStreamException()
{
    std::free(m_text);
}

void KwStreamException::Raise(int code, const char* text)
{
    throw new KwStreamException(code, text);
}
