/*
 * Gives the settings store its CString forms. Numbers and all writes go straight to the QXRegistry
 * base, while text reads pass through ReadText, which has a member-function reader fill buffer_
 * and copies it out only on success. Path reads chain ReadPath onto ReadText, and the text travels
 * between the two in buffer_, not in a CString. Text and path reads of one object share that
 * buffer, so two of them must not overlap.
 */
#include "core/QXRegistryMFC.h"

#include <cstring>

QXRegistryMFC::QXRegistryMFC()
{
    // Set in the body, after the bases are built, so these values replace whatever a base
    // constructor put there.
    completeObject = this;
    className = "QXRegistryMFC";
}

// Delegates first, so completeObject and className are set before InitFromInfoFile runs.
QXRegistryMFC::QXRegistryMFC(CString applicationName) : QXRegistryMFC()
{
    InitFromInfoFile(applicationName, nullptr);
}

QXRegistryMFC::~QXRegistryMFC() = default;

int QXRegistryMFC::ReadText(TextReader read, const CString& section, const CString& key, CString& result)
{
    // The reader is a pointer to member, kUserText or kMachineText, so one helper serves both
    // groups of getters.
    int err = (this->*read)(section, key, buffer_, sizeof buffer_);
    if (err == 0)
        result = buffer_;
    return err;
}

int QXRegistryMFC::ReadText(TextReader read, const CString& section, const CString& key,
    const CString& defaultValue, CString& result)
{
    // Any nonzero code selects the default, whatever the reason for it.
    if ((this->*read)(section, key, buffer_, sizeof buffer_) != 0) {
        std::strncpy(buffer_, defaultValue, sizeof buffer_ - 1);
        // strncpy writes no terminator when the default has 511 characters or more.
        buffer_[sizeof buffer_ - 1] = 0;
        // A default of 600 characters has been cut to 511 by now, so the call fails before result
        // is touched.
        if (static_cast<size_t>(defaultValue.GetLength()) > sizeof buffer_ - 1)
            return -12;
    }
    result = buffer_;
    return 0;
}

// After a text read into the buffer: a backslash ends a non-empty path.
int QXRegistryMFC::ReadPath(int read, CString& result)
{
    if (read != 0)
        return read;
    size_t length = std::strlen(buffer_);
    // An empty text stays empty: a lone backslash would name the root, and length - 1 would wrap
    // round.
    if (length > 0 && buffer_[length - 1] != '\\') {
        // The backslash and terminator need two bytes: 510 characters fill indexes 510 and 511,
        // while 511 characters leave no room.
        if (length >= sizeof buffer_ - 1)
            return -9;
        buffer_[length] = '\\';
        buffer_[length + 1] = 0;
    }
    result = buffer_;
    return 0;
}

int QXRegistryMFC::SetUserDouble(CString section, CString key, double value)
{
    // The qualified name matters in these forwarders: an unqualified call with CStrings would
    // match this same overload and recurse without end.
    return QXRegistry::SetUserDouble(section, key, value);
}

int QXRegistryMFC::SetUserInt(CString section, CString key, int value)
{
    return QXRegistry::SetUserInt(section, key, value);
}

int QXRegistryMFC::SetUserString(CString section, CString key, CString value)
{
    return QXRegistry::SetUserString(section, key, value);
}

int QXRegistryMFC::GetUserDouble(CString section, CString key, double defaultValue, double& result)
{
    return QXRegistry::GetUserDouble(section, key, defaultValue, result);
}

int QXRegistryMFC::GetUserInt(CString section, CString key, int defaultValue, int& result)
{
    return QXRegistry::GetUserInt(section, key, defaultValue, result);
}

int QXRegistryMFC::GetUserString(CString section, CString key, CString defaultValue, CString& result)
{
    return ReadText(kUserText, section, key, defaultValue, result);
}

int QXRegistryMFC::GetUserDouble(CString section, CString key, double& result)
{
    return QXRegistry::GetUserDouble(section, key, result);
}

int QXRegistryMFC::GetUserInt(CString section, CString key, int& result)
{
    return QXRegistry::GetUserInt(section, key, result);
}

int QXRegistryMFC::GetUserString(CString section, CString key, CString& result)
{
    return ReadText(kUserText, section, key, result);
}

int QXRegistryMFC::GetUserPath(CString section, CString key, CString defaultValue, CString& result)
{
    CString text;
    // ReadText runs first, as the argument, and leaves its text in buffer_ for ReadPath; the local
    // text only satisfies its signature.
    return ReadPath(ReadText(kUserText, section, key, defaultValue, text), result);
}

int QXRegistryMFC::GetUserPath(CString section, CString key, CString& result)
{
    CString text;
    return ReadPath(ReadText(kUserText, section, key, text), result);
}

int QXRegistryMFC::SetDouble(CString section, CString key, double value)
{
    return QXRegistry::SetDouble(section, key, value);
}

int QXRegistryMFC::SetInt(CString section, CString key, int value)
{
    return QXRegistry::SetInt(section, key, value);
}

int QXRegistryMFC::SetString(CString section, CString key, CString value)
{
    return QXRegistry::SetString(section, key, value);
}

int QXRegistryMFC::GetDouble(CString section, CString key, double defaultValue, double& result)
{
    return QXRegistry::GetDouble(section, key, defaultValue, result);
}

int QXRegistryMFC::GetInt(CString section, CString key, int defaultValue, int& result)
{
    return QXRegistry::GetInt(section, key, defaultValue, result);
}

int QXRegistryMFC::GetString(CString section, CString key, CString defaultValue, CString& result)
{
    return ReadText(kMachineText, section, key, defaultValue, result);
}

int QXRegistryMFC::GetDouble(CString section, CString key, double& result)
{
    return QXRegistry::GetDouble(section, key, result);
}

int QXRegistryMFC::GetInt(CString section, CString key, int& result)
{
    return QXRegistry::GetInt(section, key, result);
}

int QXRegistryMFC::GetString(CString section, CString key, CString& result)
{
    return ReadText(kMachineText, section, key, result);
}

int QXRegistryMFC::GetPath(CString section, CString key, CString defaultValue, CString& result)
{
    CString text;
    return ReadPath(ReadText(kMachineText, section, key, defaultValue, text), result);
}

int QXRegistryMFC::GetPath(CString section, CString key, CString& result)
{
    CString text;
    return ReadPath(ReadText(kMachineText, section, key, text), result);
}

int QXRegistryMFC::DeleteEntry(CString section, CString key)
{
    // Calls the base form because it can be handed a null; a CString made from null would be an
    // empty text.
    return QXRegistry::SetString(section, key, nullptr);
}
