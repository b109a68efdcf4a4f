// Reads description records inside a project load: the project's arena and its string pool.
#pragma once

#include "core/SchemaVersionRegistry.h"
#include "core/ArchiveOwnership.h"
#include "core/StringPool.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "runtime/Project.h"

#include "ArchiveWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DescriptionLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        SchemaVersionRegistry::ResetAll();
        project = new Project;
        pool = new StringPool(0);
        project->SetStringPool(pool);
    }
    void TearDown() override
    {
        ar.reset();
        for (CObject* o : objects)
            delete o;
        DObject::UseMemoryPool(nullptr);
        project->SetStringPool(nullptr);
        delete pool;
        delete project;
    }

    // Opens the stream for reading. Every stream has pooled indexes of its own.
    void Open(ArchiveWriter& w)
    {
        ar.reset();
        project->SetStringPool(nullptr);
        delete pool;
        pool = new StringPool(0);
        project->SetStringPool(pool);
        bytes = w.Bytes();
        file = std::make_unique<CMemFile>(bytes.data(), UINT(bytes.size()));
        ar = std::make_unique<CArchive>(file.get(), CArchive::load);
    }
    // The first object of the stream, as T; the archive stays open for more.
    template <class T> T* Read(ArchiveWriter& w)
    {
        Open(w);
        return Next<T>();
    }
    template <class T> T* Next()
    {
        CObject* o = ArchiveOwnership::ReadOwned(*ar, static_cast<const CRuntimeClass*>(nullptr));
        objects.push_back(o);
        return dynamic_cast<T*>(o);
    }
    // The class of the exception the first object's read raises, or null.
    const CRuntimeClass* Fails(ArchiveWriter& w)
    {
        try {
            Read<CObject>(w);
        } catch (CException* e) {
            CExceptionGuard guard(e);
            // The load owns what failed; here that is the test.
            for (CObject* unfinished : ar->GetUnfinishedObjects())
                objects.push_back(unfinished);
            return e->GetRuntimeClass();
        }
        return nullptr;
    }

    Project* project = nullptr;
    StringPool* pool = nullptr;
    std::vector<BYTE> bytes;
    std::unique_ptr<CMemFile> file;
    std::unique_ptr<CArchive> ar;
    std::vector<CObject*> objects;
};
