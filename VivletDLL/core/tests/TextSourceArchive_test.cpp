/*
 * Checks that reading text sources fails with an archive exception when the archive has no string
 * pool or holds an object of another class. Records are put together with ArchiveWriter and read
 * back through a CArchive on memory, so no file on disk is needed.
 */
#include "core/LocString.h"
#include "core/ProcString.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include "ArchiveWriter.h"

#include <gtest/gtest.h>

namespace {
// Reads a record into the given object (an archive read would leave a refused object to the load's
// arena); returns the run-time class of the exception raised, or null.
const CRuntimeClass* ReadFails(ArchiveWriter& w, CObject& into)
{
    std::vector<BYTE> bytes = w.Bytes();
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    // This state belongs to the process and not to the archive, so it is cleared before each read.
    SchemaVersionRegistry::ResetAll();
    try {
        into.Serialize(ar);
    } catch (CException* e) {
        // The return value is worked out before the guard goes out of scope, so the exception
        // still exists when its class is asked for.
        CExceptionGuard guard(e);
        return e->GetRuntimeClass();
    }
    return nullptr;
}
}

TEST(TextSourceArchive, ReadingWithoutAStringPoolRaisesTheArchiveException)
{
    SimpString plain;
    ProcString proc;
    ProcChoiceString choice;
    LocString loc;
    // Each class gets the same SimpString record, whose name refers to a string pool the archive
    // was never given.
    for (CObject* source : std::initializer_list<CObject*>{&plain, &proc, &choice, &loc}) {
        ArchiveWriter w;
        w.Schema("SimpString", 3, 2);
        w.Pooled("name");
        EXPECT_EQ(ReadFails(w, *source), RUNTIME_CLASS(CArchiveException))
            << source->GetRuntimeClass()->m_lpszClassName;
    }
}

TEST(TextSourceArchive, OnlyTextSourcesStandWhereATextSourceIsRead)
{
    ArchiveWriter w;
    w.Object("CObString");
    std::vector<BYTE> bytes = w.Bytes();
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    SimpString* s = nullptr;
    try {
        // The exception has to come before the assignment, so s is still null afterwards.
        s = SimpString::ReadSource(ar);
        ADD_FAILURE() << "another class was read as a text source";
    } catch (CArchiveException* e) {
        CExceptionGuard guard(e);
    }
    EXPECT_EQ(s, nullptr);
}
