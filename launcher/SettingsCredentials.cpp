// Network credentials of the datapaths: user and domain in the datapath's store, the password
// in the credential file under the datapath's INI path.
#include "CredentialFile.h"
#include "Settings.h"
#include "SettingsAccess.h"
#include "TraceLogStd.h"

using namespace settings;

namespace {

void SetNetValue(const char* key, const CString& value, int datapath)
{
    // GetDatapathPath gives an empty text for an index outside the list, so such an index must not
    // get as far as the store.
    if (datapath < 0 || datapath >= Settings::GetNumOfDatapaths())
        return;
    DatapathStore store(Settings::GetDatapathPath(datapath));
    store.SetString("Preferences", key, value.IsEmpty() ? nullptr : static_cast<const char*>(value));
}

// Copies the path under the settings lock, which is released on return, so the callers' file reads
// don't hold it.
KwString ActivePath()
{
    Access a;
    return FieldText(a.r.ActiveDatapathPath);
}

bool GetNetValue(const char* key, CString& out)
{
    DatapathStore store(ActivePath());
    char value[260] = {};
    store.GetString("Preferences", key, "", value, sizeof value);
    out = value;
    // A missing entry reads as the default "", so it and an empty one both give false, with out
    // emptied.
    return !out.IsEmpty();
}

// A password the datapath's store still holds in the older coded form moves into the file.
bool MigrateLegacyCode(const KwString& path, SecretText& password)
{
    DatapathStore store(path);
    KwString coded;
    if (store.GetString("Preferences", "NetCode", "", coded) != 0 || coded.IsEmpty())
        return false;
    try {
        password = NetCodeCodec::Decode(static_cast<const char*>(coded));
    } catch (...) {
        TraceLog(1).Format(1, "Settings: the stored \"NetCode\" of \"%s\" does not decode; it is dropped",
            (const char*)path);
        password.Clear();
    }
    // The coded entry is removed only once the file holds the password. If that write fails, the
    // entry stays for the next read to try again, and the caller still gets the password.
    if (!password.Empty() && !credentials::Write(static_cast<const char*>(path), password.Text()))
        return true;
    store.SetString("Preferences", "NetCode", nullptr);
    return !password.Empty();
}

} // namespace

void Settings::SetNetDomain(CString value, int datapath)
{
    SetNetValue("NetDomain", value, datapath);
}

void Settings::SetNetUser(CString value, int datapath)
{
    SetNetValue("NetUser", value, datapath);
}

void Settings::SetNetCode(CString value, int datapath)
{
    if (datapath < 0 || datapath >= GetNumOfDatapaths())
        return;
    KwString path = GetDatapathPath(datapath);
    credentials::Write(static_cast<const char*>(path), static_cast<const char*>(value));
    DatapathStore store(path);
    // GetNetCode falls back to this entry when the credential file yields nothing, so leaving it
    // could bring a replaced password back.
    store.SetString("Preferences", "NetCode", nullptr);
}

bool Settings::GetNetDomain(CString& out)
{
    return GetNetValue("NetDomain", out);
}

bool Settings::GetNetUser(CString& out)
{
    return GetNetValue("NetUser", out);
}

bool Settings::GetNetCode(CString& out)
{
    KwString path = ActivePath();
    SecretText password;
    // The file comes first: the older entry is looked at, and moved, only when Read finds nothing.
    bool found = credentials::Read(static_cast<const char*>(path), password) || MigrateLegacyCode(path, password);
    out = found ? password.c_str() : "";
    return found && !password.Empty();
}
