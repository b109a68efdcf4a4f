// The exception of all stream classes: a code telling what failed and an optional text.
#pragma once

class KwStreamException {
public:
    KwStreamException(int code, const char* text = nullptr);
    KwStreamException(const KwStreamException& other);
    KwStreamException& operator=(const KwStreamException& other);
    virtual ~KwStreamException();

    int GetCode() const { return m_code; }
    // Null when the exception carries no text.
    const char* GetText() const { return m_text; }

    // The file streams throw heap objects (the catcher deletes them); the zlib layer throws by value.
    [[noreturn]] static void Raise(int code, const char* text = nullptr);

private:
    int m_code;
    char* m_text;
};
