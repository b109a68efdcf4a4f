// QXRegistryMFC: the settings store for MFC programs, adding forms of the operations that take
// and return CStrings. Texts read through these forms are at most 511 characters long.
#pragma once

#include "core/QXRegistry.h"
#include "mfc/CString.h"

// Adds CString overloads to the settings interface. The using lines are needed because a function
// declared here hides every inherited one of the same name. The base is virtual so that a class
// reaching IQXRegistry virtually by another way too holds one copy of it.
class IQXRegistryMFC : public virtual IQXRegistry {
public:
    using IQXRegistry::GetDouble;
    using IQXRegistry::GetInt;
    using IQXRegistry::GetPath;
    using IQXRegistry::GetString;
    using IQXRegistry::GetUserDouble;
    using IQXRegistry::GetUserInt;
    using IQXRegistry::GetUserPath;
    using IQXRegistry::GetUserString;
    using IQXRegistry::SetDouble;
    using IQXRegistry::SetInt;
    using IQXRegistry::SetString;
    using IQXRegistry::SetUserDouble;
    using IQXRegistry::SetUserInt;
    using IQXRegistry::SetUserString;

    virtual int SetUserDouble(CString section, CString key, double value) = 0;
    virtual int SetUserInt(CString section, CString key, int value) = 0;
    virtual int SetUserString(CString section, CString key, CString value) = 0;
    virtual int GetUserDouble(CString section, CString key, double defaultValue, double& result) = 0;
    virtual int GetUserInt(CString section, CString key, int defaultValue, int& result) = 0;
    // Returns 0 when the default was used as well, so the code does not tell a stored text from
    // the default. The default's length matters only when it is needed: over 511 characters it
    // then gives -12.
    virtual int GetUserString(CString section, CString key, CString defaultValue, CString& result) = 0;
    virtual int GetUserDouble(CString section, CString key, double& result) = 0;
    virtual int GetUserInt(CString section, CString key, int& result) = 0;
    // Without a default, the reader's nonzero code is returned and result keeps its former value.
    virtual int GetUserString(CString section, CString key, CString& result) = 0;
    // The default is completed like a stored path: D:\Out comes back as D:\Out\. A text that
    // already ends in a backslash is returned as it is.
    virtual int GetUserPath(CString section, CString key, CString defaultValue, CString& result) = 0;
    // Returns the reader's code when the read fails, or -9 when the closing backslash does not
    // fit; result is unchanged in both cases.
    virtual int GetUserPath(CString section, CString key, CString& result) = 0;
    virtual int SetDouble(CString section, CString key, double value) = 0;
    virtual int SetInt(CString section, CString key, int value) = 0;
    virtual int SetString(CString section, CString key, CString value) = 0;
    virtual int GetDouble(CString section, CString key, double defaultValue, double& result) = 0;
    virtual int GetInt(CString section, CString key, int defaultValue, int& result) = 0;
    // The text forms without User in their name read through kMachineText, the others through
    // kUserText.
    virtual int GetString(CString section, CString key, CString defaultValue, CString& result) = 0;
    virtual int GetDouble(CString section, CString key, double& result) = 0;
    virtual int GetInt(CString section, CString key, int& result) = 0;
    virtual int GetString(CString section, CString key, CString& result) = 0;
    virtual int GetPath(CString section, CString key, CString defaultValue, CString& result) = 0;
    virtual int GetPath(CString section, CString key, CString& result) = 0;
    // Acts on the entries SetString writes, not on those of SetUserString.
    virtual int DeleteEntry(CString section, CString key) = 0;
};

// Joins the CString interface to the QXRegistry implementation. The using lines repeat those of
// the interface because the overrides below would hide the base's overloads again.
class QXRegistryMFC : public IQXRegistryMFC, public QXRegistry {
public:
    // Does not call InitFromInfoFile; the other constructor does that with the application name.
    QXRegistryMFC();
    // Explicit, so that a CString is not silently turned into a registry object.
    explicit QXRegistryMFC(CString applicationName);
    ~QXRegistryMFC() override;

    using QXRegistry::GetDouble;
    using QXRegistry::GetInt;
    using QXRegistry::GetPath;
    using QXRegistry::GetString;
    using QXRegistry::GetUserDouble;
    using QXRegistry::GetUserInt;
    using QXRegistry::GetUserPath;
    using QXRegistry::GetUserString;
    using QXRegistry::SetDouble;
    using QXRegistry::SetInt;
    using QXRegistry::SetString;
    using QXRegistry::SetUserDouble;
    using QXRegistry::SetUserInt;
    using QXRegistry::SetUserString;

    int SetUserDouble(CString section, CString key, double value) override;
    int SetUserInt(CString section, CString key, int value) override;
    int SetUserString(CString section, CString key, CString value) override;
    int GetUserDouble(CString section, CString key, double defaultValue, double& result) override;
    int GetUserInt(CString section, CString key, int defaultValue, int& result) override;
    int GetUserString(CString section, CString key, CString defaultValue, CString& result) override;
    int GetUserDouble(CString section, CString key, double& result) override;
    int GetUserInt(CString section, CString key, int& result) override;
    int GetUserString(CString section, CString key, CString& result) override;
    int GetUserPath(CString section, CString key, CString defaultValue, CString& result) override;
    int GetUserPath(CString section, CString key, CString& result) override;
    int SetDouble(CString section, CString key, double value) override;
    int SetInt(CString section, CString key, int value) override;
    int SetString(CString section, CString key, CString value) override;
    int GetDouble(CString section, CString key, double defaultValue, double& result) override;
    int GetInt(CString section, CString key, int defaultValue, int& result) override;
    int GetString(CString section, CString key, CString defaultValue, CString& result) override;
    int GetDouble(CString section, CString key, double& result) override;
    int GetInt(CString section, CString key, int& result) override;
    int GetString(CString section, CString key, CString& result) override;
    int GetPath(CString section, CString key, CString defaultValue, CString& result) override;
    int GetPath(CString section, CString key, CString& result) override;
    int DeleteEntry(CString section, CString key) override;

private:
    // Returns the reader's code, 0 for success. Even on failure buffer_ may have been overwritten.
    int ReadText(TextReader read, const CString& section, const CString& key, CString& result);
    // Leaves in buffer_ either the stored text or the default, and ReadPath relies on that.
    int ReadText(TextReader read, const CString& section, const CString& key, const CString& defaultValue,
        CString& result);
    // Here read is the code returned by ReadText, not a length; nonzero is passed on and buffer_
    // is not looked at. Call it directly after ReadText, before another read replaces the text.
    int ReadPath(int read, CString& result);

    // Holds 511 characters and a terminator. Both helpers take their limits from its sizeof, so a
    // new size moves the -9 and -12 limits with it.
    char buffer_[512] = {};
};
