/*
 * Loads repeated texts by index. An index below m_count returns the text kept there; otherwise a
 * length and the characters follow in the archive, and the new text is appended. Thus indexes 0,
 * 1, 0 read two texts and return the first again.
 */
#include "core/StringPool.h"

#include "core/BfxMessageBox.h"

#include "mfc/CArchive.h"
#include "mfc/CArray.h"
#include "mfc/CException.h"
#include "mfc/CMap.h"

#include "win32/MessageBox.h"

namespace {

StringPool::Observer* g_observer = nullptr;

} // namespace

void StringPool::SetLoadObserver(Observer* observer)
{
    g_observer = observer;
}

// Only one container is created, and Load uses a missing m_strings to detect the storing form.
StringPool::StringPool(int forStoring)
    : m_map(forStoring ? new CMapStringToPtr(10) : nullptr),
      m_strings(forStoring ? nullptr : new CPtrArray),
      m_count(0)
{
    // Starts empty but grows by 16000 slots at a time, so adding texts seldom reallocates.
    if (m_strings)
        m_strings->SetSize(0, 16000);
}

StringPool::~StringPool()
{
    delete m_map;
    delete m_strings;
}

const char* StringPool::Load(CArchive& ar)
{
    if (!m_strings) {
        BfxMessageBox("StringPool::Load on storing StringPool", MB_OK, 0);
        AfxThrowUserException();
    }
    const uint64_t begin = ar.GetLoadedBytes();
    int index = 0;
    ar >> index;
    if (index == -1)
        return nullptr;
    if (index < -1)
        AfxThrowArchiveException(CArchiveException::badIndex);
    const uint64_t indexEnd = ar.GetLoadedBytes();
    if (index < m_count) {
        if (g_observer)
            g_observer->Text(ar, begin, indexEnd, indexEnd, index, false);
        return static_cast<const char*>(m_strings->GetAt(index));
    }
    // The length is checked against what the archive still holds before anything is taken.
    DWORD length = ar.ReadStringLength();
    // One byte more than the archive holds, for the terminator.
    auto* text = static_cast<char*>(DObject::Alloc(static_cast<size_t>(length) + 1));
    if (ar.Read(text, length) != length)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    text[length] = 0;
    m_strings->Add(text);
    // Reported before m_count rises, while it still equals the new text's index.
    if (g_observer)
        g_observer->Text(ar, begin, indexEnd, ar.GetLoadedBytes(), m_count, true);
    ++m_count;
    return text;
}
