// Hash maps with POSITION iteration. GetNextAssoc moves the position past the entry it returns,
// so that entry may be removed while iterating. The order of iteration is unspecified.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/Position.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Pointer keys drop their low four bits, which differ little between aligned addresses and would
// crowd entries into few buckets. Other keys are cast as they are, so key 35 hashes to 35 and
// lands in bucket 1 of 17. A key type that does not cast to UINT needs its own specialisation,
// like the one for text below.
template <class ARG_KEY>
UINT HashKey(ARG_KEY key)
{
    if constexpr (std::is_pointer_v<ARG_KEY>)
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key) >> 4);
    else
        return static_cast<UINT>(key);
}

template <>
inline UINT HashKey<LPCSTR>(LPCSTR key)
{
    UINT hash = 2166136261u;
    // Bytes are read unsigned so that characters above 0x7F are not sign-extended into the hash. A
    // null key hashes like an empty text.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); p && *p; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    // One entry in a bucket's chain. It keeps the full hash, so Rehash and GetNextAssoc can work
    // out its bucket without hashing the key again.
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR = 10) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        CAssoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // An absent key is added with a value-initialised VALUE, which is null for pointers. The
    // returned reference outlives later insertions, because Rehash relinks entries and does not
    // move them; it ends when the entry is removed.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* assoc = Find(key))
            return assoc->value;
        // Grows at two entries per bucket: the 35th key finds 34 entries in 17 buckets and makes
        // it 35 buckets. This comes before the modulo below, which must not see zero buckets.
        if (m_nCount >= static_cast<INT_PTR>(m_buckets.size()) * 2)
            Rehash(m_buckets.empty() ? 17 : static_cast<UINT>(m_buckets.size()) * 2 + 1);
        UINT hash = HashKey<ARG_KEY>(key);
        CAssoc*& head = m_buckets[hash % m_buckets.size()];
        head = new CAssoc{head, hash, KEY(key), VALUE()};
        ++m_nCount;
        return head->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT hash = HashKey<ARG_KEY>(key);
        // link addresses the pointer that leads to the entry, so the head of a chain and an inner
        // entry are unlinked in the same way.
        for (CAssoc** link = &m_buckets[hash % m_buckets.size()]; *link; link = &(*link)->pNext) {
            if ((*link)->nHashValue == hash && (*link)->key == key) {
                CAssoc* gone = *link;
                *link = gone->pNext;
                delete gone;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    // The bucket array keeps its size, so a refilled map need not grow again.
    void RemoveAll()
    {
        for (CAssoc*& head : m_buckets)
            while (CAssoc* assoc = head) {
                head = assoc->pNext;
                delete assoc;
            }
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return ToPos(FirstFrom(0)); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
        if (!assoc)
            throw std::out_of_range("map position is null");
        // The successor is found before the caller can remove this entry: the next in the chain,
        // or else the first entry of a later bucket. Adding a key between calls can rehash and so
        // change which entries are still to come.
        rNextPosition = ToPos(assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue % m_buckets.size() + 1));
        rKey = assoc->key;
        rValue = assoc->value;
    }

    // Sets the number of buckets of an empty map.
    void InitHashTable(UINT hashSize, BOOL = TRUE)
    {
        if (m_nCount == 0 && hashSize > 0)
            Rehash(hashSize);
    }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }

private:
    static POSITION ToPos(CAssoc* assoc) { return reinterpret_cast<POSITION>(assoc); }
    CAssoc* FirstFrom(size_t bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket])
                return m_buckets[bucket];
        return nullptr;
    }
    CAssoc* Find(ARG_KEY key) const
    {
        // A new map has no buckets until the first insertion, and the modulo below would divide by
        // zero.
        if (m_buckets.empty())
            return nullptr;
        UINT hash = HashKey<ARG_KEY>(key);
        for (CAssoc* assoc = m_buckets[hash % m_buckets.size()]; assoc; assoc = assoc->pNext)
            if (assoc->nHashValue == hash && assoc->key == key)
                return assoc;
        return nullptr;
    }
    // size must not be zero. The new array is allocated before any entry is touched, so a failed
    // allocation leaves the map as it was.
    void Rehash(UINT size)
    {
        std::vector<CAssoc*> buckets(size, nullptr);
        for (CAssoc* head : m_buckets)
            while (CAssoc* assoc = head) {
                head = assoc->pNext;
                assoc->pNext = buckets[assoc->nHashValue % size];
                buckets[assoc->nHashValue % size] = assoc;
            }
        m_buckets.swap(buckets);
    }

    std::vector<CAssoc*> m_buckets;
    INT_PTR m_nCount = 0;
};

// Maps keyed by text, compared byte for byte; the maps do not own the values.
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10)
        : CMap(nBlockSize)
    {
    }
};

class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10)
        : CMap(nBlockSize)
    {
    }
};
