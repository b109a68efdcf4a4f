// QXRegistry: the settings store. Typed values per machine or per user, in the registry (under
// "Software\" + company\product\version\) or in an INI file, under an application's identity.
// Every operation returns 0 or a negative result code; none raises.
#pragma once

#include "core/KwString.h"
#include "win32/Registry.h"

// Because it is a virtual base of everything below, a complete object holds one copy of these two
// fields however many inheritance paths lead here. The price is that static_cast from this type
// down to a derived class does not compile; a dynamic_cast is needed, which the virtual destructor
// makes possible.
class QXNamedObject {
public:
    // Lets an object be deleted through a pointer to this base or to IQXRegistry and still run
    // ~QXRegistry.
    virtual ~QXNamedObject() = default;

    // Null until something assigns it. The defaulted destructor releases neither field, so
    // whatever they point to must be owned elsewhere and outlive its use here.
    void* completeObject = nullptr;
    // Starts as an empty string, not null, so it can be read as text before a name is set.
    const char* className = "";
};

// Callers compiled against this interface reach the methods by their place in the virtual table.
// Adding, removing or reordering one requires rebuilding those callers along with the
// implementation.
class IQXRegistry : public virtual QXNamedObject {
public:
    // All five arguments have the same type, so the compiler cannot catch a swap. Company "A",
    // product "B" and version "1" lead to Software\A\B\1\, while swapping the first two leads to
    // Software\B\A\1\, a different set of settings.
    virtual int Init(const char* company, const char* product, const char* version, const char* shortId,
        const char* iniNameOrPrefix) = 0;
    virtual int InitFromInfoFile(const char* applicationName, const char* iniNameOrPrefix) = 0;
    virtual int GetErrorText(int code, KwString& text) = 0;
    virtual int GetErrorText(int code, char* buffer, int size) = 0;
    virtual int FlushIniFile() = 0;
    // Root and subKey alone pick out the value; there is no separate parameter for a value name.
    // Here the caller chooses the root, whereas in the section/key calls the method name decides
    // between machine and user.
    virtual int GetRegValue(HKEY root, const char* subKey, KwString& value) = 0;
    virtual int GetRegValue(HKEY root, const char* subKey, char* buffer, int size) = 0;
    virtual int SetRegValue(HKEY root, const char* subKey, const char* value, bool keepExisting) = 0;
    virtual int GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, KwString& value) = 0;
    virtual int GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, char* buffer,
        int size) = 0;
    // Adding and removing identify an entry by its text, while reading identifies it by index, so
    // no index is returned to the caller here.
    virtual int AddNumberedRegValue(HKEY root, const char* list, const char* name, const char* value) = 0;
    virtual int RemoveNumberedRegValue(HKEY root, const char* list, const char* name, const char* value) = 0;
    // The argument is a folder, not the full name of an INI file.
    virtual int SetIniFilePath(const char* folder) = 0;
    // The answer arrives through result. The return value is a result code, so a return of 0 means
    // the question was answered, not that the answer is no.
    virtual int HasIniFilePath(int* result) = 0;
    virtual int RemoveAllKeys() = 0;
    virtual int SetUserBool(const char* section, const char* key, bool value) = 0;
    virtual int SetUserDouble(const char* section, const char* key, double value) = 0;
    virtual int SetUserInt(const char* section, const char* key, int value) = 0;
    virtual int SetUserString(const char* section, const char* key, const char* value) = 0;
    // The result is a non-const reference, so the variable passed must have exactly the declared
    // type: a long will not bind to the int form, nor a float to the double form.
    virtual int GetUserBool(const char* section, const char* key, bool defaultValue, bool& result) = 0;
    virtual int GetUserDouble(const char* section, const char* key, double defaultValue, double& result) = 0;
    virtual int GetUserInt(const char* section, const char* key, int defaultValue, int& result) = 0;
    // This overload and the buffer form without a default both take four arguments, and the last
    // one decides. In GetUserString("s", "k", buf, 64) the 64 cannot bind to KwString&, so buf is
    // the output and not a default.
    virtual int GetUserString(const char* section, const char* key, const char* defaultValue, KwString& result) = 0;
    virtual int GetUserString(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) = 0;
    // Without a default there is no fallback value, so check the result code before relying on
    // result.
    virtual int GetUserBool(const char* section, const char* key, bool& result) = 0;
    virtual int GetUserDouble(const char* section, const char* key, double& result) = 0;
    virtual int GetUserInt(const char* section, const char* key, int& result) = 0;
    virtual int GetUserString(const char* section, const char* key, KwString& result) = 0;
    virtual int GetUserString(const char* section, const char* key, char* buffer, int size) = 0;
    // The path readers have no matching setter in this interface; a path is stored through
    // SetUserString or, for the machine, SetString.
    virtual int GetUserPath(const char* section, const char* key, const char* defaultValue, KwString& result) = 0;
    virtual int GetUserPath(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) = 0;
    virtual int GetUserPath(const char* section, const char* key, KwString& result) = 0;
    virtual int GetUserPath(const char* section, const char* key, char* buffer, int size) = 0;
    // From here on the calls mirror the user family above, overload for overload, but for the
    // machine. A change to one family's signatures usually belongs in the other as well.
    virtual int SetBool(const char* section, const char* key, bool value) = 0;
    virtual int SetDouble(const char* section, const char* key, double value) = 0;
    virtual int SetInt(const char* section, const char* key, int value) = 0;
    virtual int SetString(const char* section, const char* key, const char* value) = 0;
    virtual int GetBool(const char* section, const char* key, bool defaultValue, bool& result) = 0;
    virtual int GetDouble(const char* section, const char* key, double defaultValue, double& result) = 0;
    virtual int GetInt(const char* section, const char* key, int defaultValue, int& result) = 0;
    virtual int GetString(const char* section, const char* key, const char* defaultValue, KwString& result) = 0;
    virtual int GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) = 0;
    virtual int GetBool(const char* section, const char* key, bool& result) = 0;
    virtual int GetDouble(const char* section, const char* key, double& result) = 0;
    virtual int GetInt(const char* section, const char* key, int& result) = 0;
    virtual int GetString(const char* section, const char* key, KwString& result) = 0;
    virtual int GetString(const char* section, const char* key, char* buffer, int size) = 0;
    virtual int GetPath(const char* section, const char* key, const char* defaultValue, KwString& result) = 0;
    virtual int GetPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size) = 0;
    virtual int GetPath(const char* section, const char* key, KwString& result) = 0;
    virtual int GetPath(const char* section, const char* key, char* buffer, int size) = 0;
};

class QXRegistry : public virtual IQXRegistry {
public:
    // Takes no identity, so Init or InitFromInfoFile has to supply one. This route also gives the
    // caller a result code for the set-up, which a constructor cannot return.
    QXRegistry();
    QXRegistry(const char* applicationName, const char* iniNameOrPrefix);
    QXRegistry(const char* company, const char* product, const char* version, const char* shortId,
        const char* iniNameOrPrefix);
    ~QXRegistry() override;
    // A memberwise copy would put the same raw char pointers in two objects, and releasing them
    // through one would leave the other dangling. Deleting the copy also rules out moving, so pass
    // the object by reference or pointer.
    QXRegistry(const QXRegistry&) = delete;
    QXRegistry& operator=(const QXRegistry&) = delete;

    int Init(const char* company, const char* product, const char* version, const char* shortId,
        const char* iniNameOrPrefix) override;
    int InitFromInfoFile(const char* applicationName, const char* iniNameOrPrefix) override;
    // Keep overriding the whole overload set of a name. A declaration here hides the base
    // overloads of that name, so one left out could no longer be called through a QXRegistry.
    int GetErrorText(int code, KwString& text) override;
    int GetErrorText(int code, char* buffer, int size) override;
    int FlushIniFile() override;
    int GetRegValue(HKEY root, const char* subKey, KwString& value) override;
    int GetRegValue(HKEY root, const char* subKey, char* buffer, int size) override;
    int SetRegValue(HKEY root, const char* subKey, const char* value, bool keepExisting) override;
    int GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, KwString& value) override;
    int GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, char* buffer,
        int size) override;
    int AddNumberedRegValue(HKEY root, const char* list, const char* name, const char* value) override;
    int RemoveNumberedRegValue(HKEY root, const char* list, const char* name, const char* value) override;
    int SetIniFilePath(const char* folder) override;
    int HasIniFilePath(int* result) override;
    int RemoveAllKeys() override;
    int SetUserBool(const char* section, const char* key, bool value) override;
    int SetUserDouble(const char* section, const char* key, double value) override;
    int SetUserInt(const char* section, const char* key, int value) override;
    int SetUserString(const char* section, const char* key, const char* value) override;
    int GetUserBool(const char* section, const char* key, bool defaultValue, bool& result) override;
    int GetUserDouble(const char* section, const char* key, double defaultValue, double& result) override;
    int GetUserInt(const char* section, const char* key, int defaultValue, int& result) override;
    int GetUserString(const char* section, const char* key, const char* defaultValue, KwString& result) override;
    int GetUserString(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) override;
    int GetUserBool(const char* section, const char* key, bool& result) override;
    int GetUserDouble(const char* section, const char* key, double& result) override;
    int GetUserInt(const char* section, const char* key, int& result) override;
    int GetUserString(const char* section, const char* key, KwString& result) override;
    int GetUserString(const char* section, const char* key, char* buffer, int size) override;
    int GetUserPath(const char* section, const char* key, const char* defaultValue, KwString& result) override;
    int GetUserPath(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) override;
    int GetUserPath(const char* section, const char* key, KwString& result) override;
    int GetUserPath(const char* section, const char* key, char* buffer, int size) override;
    int SetBool(const char* section, const char* key, bool value) override;
    int SetDouble(const char* section, const char* key, double value) override;
    int SetInt(const char* section, const char* key, int value) override;
    int SetString(const char* section, const char* key, const char* value) override;
    int GetBool(const char* section, const char* key, bool defaultValue, bool& result) override;
    int GetDouble(const char* section, const char* key, double defaultValue, double& result) override;
    int GetInt(const char* section, const char* key, int defaultValue, int& result) override;
    int GetString(const char* section, const char* key, const char* defaultValue, KwString& result) override;
    int GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
        int size) override;
    int GetBool(const char* section, const char* key, bool& result) override;
    int GetDouble(const char* section, const char* key, double& result) override;
    int GetInt(const char* section, const char* key, int& result) override;
    int GetString(const char* section, const char* key, KwString& result) override;
    int GetString(const char* section, const char* key, char* buffer, int size) override;
    int GetPath(const char* section, const char* key, const char* defaultValue, KwString& result) override;
    int GetPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size) override;
    int GetPath(const char* section, const char* key, KwString& result) override;
    int GetPath(const char* section, const char* key, char* buffer, int size) override;

    // The methods from here to JoinStrings are not part of IQXRegistry, so code holding only an
    // interface pointer cannot call them.
    int GetIniFilePath(char* buffer, int size);
    int GetIniFilePath(KwString& path);
    int GetIniFolder(char* buffer, int size);
    int GetIniFolder(KwString& folder);
    int BackupIniFile();
    // Returns a bool, unlike the int methods where 0 means success, so the two must not be tested
    // the same way. The INI name or prefix is not among the strings handed out.
    bool GetIdentity(KwString& company, KwString& product, KwString& version, KwString& shortId);
    // Static, so it works without an initialised object. The result is a raw char*, which does not
    // release itself as a string object would.
    static char* JoinStrings(const char* a, const char* b, const char* c);

protected:
    using TextReader = int (QXRegistry::*)(const char*, const char*, char*, int);
    // The buffer forms of GetString and GetUserString.
    static const TextReader kMachineText;
    // TextReader's signature selects the four-argument overload without a default. Handing one
    // constant or the other to ReadTyped lets a single conversion serve both scopes; since they
    // share a type, a mix-up compiles and reads the wrong scope. A call through a pointer to a
    // virtual method still dispatches virtually, so an override in a derived class is honoured.
    static const TextReader kUserText;
    // Reads a text with read (GetString or GetUserString, buffer form) and converts it.
    template <class T>
    int ReadTyped(TextReader read, const char* section, const char* key, T& result);

private:
    // The user number keeps users apart in the names UserKey builds: number 3 with key Width gives
    // User3_#_Width, and number 4 gives User4_#_Width.
    int GetUserPrefix(char* buffer, int size);
    // Sees only section and key, so a value, default or output buffer needs its own check in the
    // calling method.
    int CheckIniArguments(const char* section, const char* key);
    // "User" + number + "_#_" + key, after the user number has been worked out.
    int UserKey(const char* section, const char* key, KwString& userKey);
    // This and RegistryPath return the text itself, leaving no room for a result code. Both are
    // const and so cannot repoint the stored strings.
    KwString IniSection(const char* section) const;
    KwString RegistryPath(const char* subKey) const;
    // The path is passed by value, so cutting it back from Software\A\B\1 to Software\A\B leaves
    // the caller's copy intact. The emptiness condition matters because the company level can be
    // shared with other products. Returning void, it reports no failure.
    void RemoveEmptyKeysUpward(HKEY root, KwString path);
    // The char* members have no destructors of their own, so an owned string added to the class
    // needs releasing here too.
    void FreeStrings();

    // Groups the three parts that form the registry path. Null marks a part not yet set, which is
    // distinct from an empty string.
    struct Identity {
        char* company = nullptr;
        char* product = nullptr;
        char* version = nullptr;
    } identity_;
    // Kept outside Identity because it is not part of the company\product\version path, although
    // GetIdentity hands it out with those three.
    char* shortId_ = nullptr;
    char* iniNameOrPrefix_ = nullptr;
    char* iniFilePath_ = nullptr;
    char* keyPath_ = nullptr;
    // This and the null pointers above are set before any constructor body runs, so an object
    // destroyed without a successful Init holds no indeterminate pointers.
    int initialised_ = 0;
};
