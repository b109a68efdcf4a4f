// The root of a loaded presentation, with the operations the core services use of it: the
// memory pool it was created with, and reading a reference to it from an archive.
#pragma once

#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CObject.h"

class MemoryPool;
class StringPool;

class Project : public CObject, public EObject {
    DECLARE_SERIAL(Project)
public:
    // Keeps the pool installed at the time, which is the one its own allocation created.
    Project();
    // Installs the project's pool again, so that its own release reaches that pool and the
    // pool object goes with it.
    ~Project() override;

    MemoryPool* GetMemoryPool() const { return m_pMemoryPool; }

    // The process-wide current project: the first one constructed, or the one set; null when
    // none exists. Records read their pooled texts through it.
    static Project* GetCurrentProject();
    static void SetCurrentProject(Project* project);
    // The string pool of the archive load in progress, null outside one. The project's reading
    // sets it for its load and clears it at the end; the pool is not owned here.
    StringPool* GetStringPool() const { return m_pStringPool; }
    void SetStringPool(StringPool* pool) { m_pStringPool = pool; }

private:
    MemoryPool* m_pMemoryPool;
    StringPool* m_pStringPool = nullptr;
};
