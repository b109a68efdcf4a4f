// The stream faces over an MFC file the caller owns (the caller closes and deletes it). File
// failures come out as KwStreamException pointers.
#pragma once

#include "core/KwStream.h"

class CFile;

class KwCFile : public KwFileStream {
public:
    explicit KwCFile(CFile* file);
    ~KwCFile() override = default;

    int stRead(void* buffer, unsigned count) override;
    // Returns 0.
    int stWrite(const void* buffer, unsigned count) override;
    unsigned stGetLength() override;
    unsigned stGetPosition() override;
    // Targets past the end or before the start raise code 4.
    long stSeek(long offset, int origin) override;
    int stLock(unsigned position, unsigned count, int reserved) override;
    int stUnlock(unsigned position, unsigned count) override;

private:
    CFile* m_file;
};
