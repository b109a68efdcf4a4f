// name=value parameters of the process's command line, or of a replacement command line that the
// program sets and extends. The replacement line is meant to be set up by the main thread.
#pragma once

class QXCommandLine {
public:
    QXCommandLine();
    ~QXCommandLine();

    // Copies the value of the first parameter called name (case ignored) that fits size into
    // buffer; returns its length + 1, or 0 when there is none. Without a buffer it only measures.
    int GetStringParameter(char* buffer, int size, const char* name);
    long GetLongParameter(const char* name, long defaultValue);
    // Puts name="value" in front of the replacement line. A name holding a blank, '=' or a double
    // quote, or a value holding a double quote, could not be read back as written, so it is refused.
    void AddParameter(const char* name, const char* value);
    void AddParameter(const char* name, long value);
    static void UseStaticCommandLine(const char* text);
    static void ClearStaticCommandLine();

private:
    const char* m_cursor;
};
