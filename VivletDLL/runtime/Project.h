// The root of a loaded presentation, with the operations the core services use of it: the
// memory pool it was created with, and reading a reference to it from an archive.
#pragma once

#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CObject.h"

class MemoryPool;

class Project : public CObject, public EObject {
    DECLARE_SERIAL(Project)
public:
    // Keeps the pool installed at the time, which is the one its own allocation created.
    Project();
    // Installs the project's pool again, so that its own release reaches that pool and the
    // pool object goes with it.
    ~Project() override;

    MemoryPool* GetMemoryPool() const { return m_pMemoryPool; }

private:
    MemoryPool* m_pMemoryPool;
};
