/*
 * Checks the COM basics without any real component: class registration and creation, class id
 * parsing, per-thread OLE initialization, and the release of storage media. Most checks rest on
 * counting, either of references on stack objects that are never deleted or of nested initialize
 * calls, so a lost or surplus reference shows as a wrong number. Each test undoes its
 * registrations and initializations, since these outlive the test's own variables.
 */
#include "com/StorageMedium.h"
#include "com/Unknown.h"
#include "win32/GlobalMemory.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr CLSID CLSID_Sample = { 0x12345678, 0x9ABC, 0xDEF0, { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF } };

// A reference-counted object that answers IUnknown, or IClassFactory when it is the factory.
class Counted : public IClassFactory {
public:
    explicit Counted(bool factory)
        : factory_(factory)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Only the factory admits to IClassFactory. The product refuses it, which gives the
        // creation test a way to see an interface error come back through the factory.
        if (iid == IID_IUnknown || (factory_ && iid == IID_IClassFactory)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++count;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return --count;
    }
    // Returns the object in made rather than a new one, so a test can watch the references a
    // creation leaves on it. QueryInterface adds the caller's reference.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return made->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override
    {
        return S_OK;
    }
    // Starts at 1 for the test that owns the object, so a balanced run ends at 1 and not at 0.
    ULONG count = 1;
    Counted* made = this;

private:
    bool factory_;
};

} // namespace

TEST(Com, CreatesOnlyRegisteredClasses)
{
    Counted product(false);
    Counted factory(true);
    factory.made = &product;
    // Not null at first, so the check below proves that a failed creation clears the output.
    void* object = &factory;
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(&product));
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_ALL, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(CoCreateInstance(CLSID_NULL, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, &factory, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // The object handed out holds one reference; the factory got back every reference the
    // table and the creations took.
    EXPECT_EQ(product.count, 2u);
    // The product's 2 is its initial 1 plus the reference from the one creation that succeeded.
    // The refused ones must add nothing.
    EXPECT_EQ(factory.count, 1u);
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

TEST(Com, ParsesClassIdsInTheirOneForm)
{
    CLSID clsid;
    // Hex digits may be in either case and the text may be wide or narrow; the same id must come
    // out.
    ASSERT_EQ(CLSIDFromString(L"{12345678-9abc-DEF0-0123-456789ABCDEF}", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Sample);
    ASSERT_EQ(CLSIDFromString("{12345678-9ABC-DEF0-0123-456789abcdef}", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Sample);
    // Each entry breaks one rule, such as a missing brace, text after the closing brace, a digit
    // outside hex, or a wrong separator. The literal with the byte 0xC9 is split because a hex
    // escape takes in every hex digit after it and would swallow the F.
    const char* bad[] = { "", "12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEF",
        "{12345678-9ABC-DEF0-0123-456789ABCDEF}x", "{1234567G-9ABC-DEF0-0123-456789ABCDEF}",
        "{12345678_9ABC-DEF0-0123-456789ABCDEF}", ("{12345678-9ABC-DEF0-0123-456789ABCD\xC9" "F}"), "Word.Document" };
    for (const char* text : bad) {
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(clsid, CLSID_NULL) << text;
    }
}

TEST(Com, OleInitializeNestsPerThread)
{
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    HRESULT other = E_FAIL;
    // This thread is initialized twice by now, yet the new thread must get S_OK as a first call.
    // The join comes before the result is read, so the variable is not shared while it is written.
    std::thread([&] {
        other = OleInitialize(nullptr);
        OleUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    // Two calls balance the two above, including the one that returned S_FALSE. Only then does the
    // next initialize count as a first one again.
    OleUninitialize();
    OleUninitialize();
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
}

TEST(Com, ReleaseStgMediumFreesOrHandsBackToItsOwner)
{
    // Zeroed, so pUnkForRelease is null and the release has to free the memory itself.
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GHND, 16);
    ASSERT_EQ(GlobalSize(medium.hGlobal), 16u);
    HGLOBAL freed = medium.hGlobal;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
    EXPECT_EQ(GlobalFree(freed), freed); // already freed: refused

    Counted owner(false);
    // This second reference stands for the one the medium holds. The release gives back that one
    // and leaves the memory alone, so the count drops from 2 to 1.
    owner.AddRef();
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GHND, 4);
    HGLOBAL kept = medium.hGlobal;
    medium.pUnkForRelease = &owner;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(owner.count, 1u);
    EXPECT_EQ(GlobalSize(kept), 4u); // still the owner's
    EXPECT_EQ(GlobalFree(kept), nullptr);
}
