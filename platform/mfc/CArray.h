// Growable arrays. Indexes are checked: an index outside the array is a caller's fault and
// throws std::out_of_range instead of touching memory that is not the array's.
#pragma once

#include "mfc/CObject.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

// Wraps a std::vector behind a signed-index interface. Reads and writes of single elements pass
// through Index, which rejects negatives, and then vector::at, which rejects anything past the
// end. Calls that add elements go through Reserve first, so the growth step set by SetSize applies
// to them. Any growth may move the storage, so pointers from GetData and element references must
// be fetched again afterwards.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // An empty array gives -1, so a loop up to and including this bound runs zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // nGrowBy is the step in which storage grows; -1 keeps the current one.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            throw std::out_of_range("negative array size");
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        Reserve(static_cast<size_t>(nNewSize));
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data.at(Index(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data.at(Index(nIndex)); }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data.at(Index(nIndex)) = newElement; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Grows the array as needed, filling the gap with default elements.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        // A negative index skips the growth and is rejected by SetAt.
        if (nIndex >= GetSize())
            SetSize(nIndex + 1);
        SetAt(nIndex, newElement);
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        Reserve(m_data.size() + 1);
        m_data.push_back(newElement);
        return GetUpperBound();
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        Reserve(m_data.size() + src.m_data.size());
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return old;
    }
    // The growth step is not copied; the target keeps its own.
    void Copy(const CArray& src) { m_data = src.m_data; }

    // Inserting beyond the end grows the array first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            throw std::out_of_range("array insert index");
        // With 3 elements, inserting at 5 first grows to 5, leaving default elements at 3 and 4,
        // and the new one lands at 5.
        if (nIndex > GetSize())
            SetSize(nIndex);
        Reserve(m_data.size() + static_cast<size_t>(nCount));
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), newElement);
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            throw std::out_of_range("array remove range");
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    size_t Index(INT_PTR nIndex) const
    {
        if (nIndex < 0)
            throw std::out_of_range("negative array index");
        return static_cast<size_t>(nIndex);
    }
    void Reserve(size_t n)
    {
        // Growth takes at least one full step: with 10 elements, capacity 10 and a step of 16, Add
        // asks for 11 and gets room for 26. A step of 0 leaves growth to the vector.
        if (n > m_data.capacity() && m_nGrowBy > 0)
            m_data.reserve(std::max(n, m_data.size() + static_cast<size_t>(m_nGrowBy)));
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

class CPtrArray : public CArray<void*, void*> {
};
