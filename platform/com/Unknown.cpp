/*
 * Keeps one process-wide table of class factories, guarded by a mutex, and makes objects from it
 * by class id. Registering puts a referenced factory in the table under a cookie, creation looks
 * it up by class, and revoking takes it out again. Class ids are also parsed from text here. The
 * initialise calls keep a separate count for each thread, which the table does not consult.
 */
#include "com/Unknown.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

struct Registration {
    CLSID clsid;
    IUnknown* factory;
};

struct Factories {
    std::mutex lock;
    DWORD nextCookie = 1;
    std::map<DWORD, Registration> registrations;
};

Factories& TheFactories()
{
    // Never deleted, so a revoke made while static objects are being destroyed at exit still finds
    // the table and its mutex.
    static Factories* factories = new Factories;
    return *factories;
}

thread_local int initialised = 0;

int HexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = std::tolower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

template <class Char>
HRESULT ParseClsid(const Char* text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!text)
        return CO_E_CLASSSTRING;
    static const char shape[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    uint8_t bytes[16] = {};
    int nibble = 0;
    for (size_t i = 0; i < sizeof shape - 1; ++i) {
        auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        // The terminator counts as a mismatch, so a short text is never read past its end.
        // Refusing values above 0x7F also keeps the argument of tolower in its valid range.
        if (c == 0 || c > 0x7F)
            return CO_E_CLASSSTRING;
        if (shape[i] != 'x') {
            if (c != static_cast<uint32_t>(shape[i]))
                return CO_E_CLASSSTRING;
            continue;
        }
        int value = HexDigit(static_cast<int>(c));
        if (value < 0)
            return CO_E_CLASSSTRING;
        // Two digits fill a byte, the high one first: for "7F" the first step leaves 7, the second
        // gives 7 << 4 | 15 = 127.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    // Text after the closing brace is refused too; clsid still holds GUID_NULL then, as on each
    // failure above.
    if (text[sizeof shape - 1] != 0)
        return CO_E_CLASSSTRING;
    GUID guid;
    // The text has the most significant digits first, so the numbers are built by shifts and come
    // out the same on any byte order.
    guid.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
        | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    *clsid = guid;
    return S_OK;
}

} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, LPDWORD cookie)
{
    if (!factory || !cookie)
        return E_INVALIDARG;
    Factories& factories = TheFactories();
    std::lock_guard<std::mutex> guard(factories.lock);
    factory->AddRef();
    *cookie = factories.nextCookie++;
    factories.registrations[*cookie] = { clsid, factory };
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* factory = nullptr;
    {
        Factories& factories = TheFactories();
        std::lock_guard<std::mutex> guard(factories.lock);
        auto found = factories.registrations.find(cookie);
        if (found == factories.registrations.end())
            return E_INVALIDARG;
        factory = found->second.factory;
        factories.registrations.erase(found);
    }
    // Released after the lock is gone: this may be the last reference, and a destructor that
    // called back into the table would deadlock on the mutex.
    factory->Release();
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    {
        Factories& factories = TheFactories();
        std::lock_guard<std::mutex> guard(factories.lock);
        // The map is ordered by cookie. If cookies 1 and 2 name the same class, 1 serves it until
        // revoked, then 2 does.
        for (auto& [cookie, registration] : factories.registrations) {
            if (registration.clsid == clsid) {
                // Runs under the lock, so a factory's QueryInterface must not call back into the
                // table. The reference it gives keeps the factory alive if another thread revokes
                // it before CreateInstance.
                registration.factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
                break;
            }
        }
    }
    // Also reached when the registered object does not answer IID_IClassFactory.
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    HRESULT result = factory->CreateInstance(outer, iid, object);
    factory->Release();
    if (FAILED(result))
        *object = nullptr;
    return result;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    return ParseClsid(text, clsid);
}

HRESULT CLSIDFromString(LPCSTR text, LPCLSID clsid)
{
    return ParseClsid(text, clsid);
}

HRESULT OleInitialize(LPVOID)
{
    return initialised++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    // A surplus call leaves the count at zero, so the next initialise on the thread still gives
    // S_OK.
    if (initialised > 0)
        --initialised;
}

// Shares the count of OleInitialize: after either one, the other gives S_FALSE.
HRESULT CoInitialize(LPVOID reserved)
{
    return OleInitialize(reserved);
}

void CoUninitialize()
{
    OleUninitialize();
}
