/*
 * Wraps an MFC string as an archivable object. Operators and substring calls forward to m_text;
 * those that return a CObString build a new one and leave their operands alone. Serialize fills
 * the text from an archive, reading the schema version first into s_schema, which is shared by the
 * whole class.
 */
#include "core/CObString.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(CObString, CObject, 1)

short CObString::s_schema = -1;
// s_schema has a constant initialiser, so it already holds -1 when this constructor receives its
// address.
static SchemaVersionRegistry s_registerCObString(&CObString::s_schema);

CObString::CObString() = default;

CObString::CObString(const CString& text) : m_text(text)
{
}

// Both bases are default-constructed; the text is what gets copied.
CObString::CObString(const CObString& other) : CObject(), DObject(), m_text(other.m_text)
{
}

CObString::CObString(char ch, int repeat) : m_text(ch, repeat)
{
}

CObString::CObString(const char* text) : m_text(text)
{
}

CObString::CObString(const char* text, int length) : m_text(text, length)
{
}

CObString& CObString::operator=(const CObString& other)
{
    m_text = other.m_text;
    return *this;
}

CObString& CObString::operator=(char ch)
{
    m_text = ch;
    return *this;
}

CObString& CObString::operator=(const char* text)
{
    m_text = text;
    return *this;
}

CObString& CObString::operator=(const unsigned char* text)
{
    m_text = text;
    return *this;
}

CObString& CObString::operator=(const unsigned short* text)
{
    m_text = text;
    return *this;
}

CObString& CObString::operator+=(const CObString& other)
{
    m_text += other.m_text;
    return *this;
}

CObString& CObString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

CObString& CObString::operator+=(const char* text)
{
    m_text += text;
    return *this;
}

// first counts from zero: Mid(1, 3) of "abcdef" is "bcd".
CObString CObString::Mid(int first, int count) const
{
    return CObString(m_text.Mid(first, count));
}

CObString CObString::Mid(int first) const
{
    return CObString(m_text.Mid(first));
}

CObString CObString::Left(int count) const
{
    return CObString(m_text.Left(count));
}

CObString CObString::Right(int count) const
{
    return CObString(m_text.Right(count));
}

// Takes the leading run only: "12ab3" with the set "0123456789" gives "12".
CObString CObString::SpanIncluding(const char* set) const
{
    return CObString(m_text.SpanIncluding(set));
}

// Stops at the first character found in set: "name=value" with "=" gives "name".
CObString CObString::SpanExcluding(const char* set) const
{
    return CObString(m_text.SpanExcluding(set));
}

CObString operator+(const CObString& a, const CObString& b)
{
    return CObString(a.m_text + b.m_text);
}

CObString operator+(const CObString& a, const char* b)
{
    return CObString(a.m_text + b);
}

CObString operator+(const char* a, const CObString& b)
{
    return CObString(a + b.m_text);
}

CObString operator+(const CObString& a, char b)
{
    return CObString(a.m_text + b);
}

void CObString::Serialize(CArchive& ar)
{
    // A storing archive receives nothing from this class.
    if (ar.IsStoring())
        return;
    // The version precedes the text in the stream, so these two reads must keep their order.
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_text;
}
