// Byte-stream faces: readers take bytes from a KwInStream whether it is a file, a memory block or
// a decompressor, and writers give bytes to a KwOutStream alike.
#pragma once

class KwInStream {
public:
    virtual ~KwInStream() = default;
    // Bytes read; 0 at the end.
    virtual int stRead(void* buffer, unsigned count) = 0;
};

class KwOutStream {
public:
    virtual ~KwOutStream() = default;
    virtual int stWrite(const void* buffer, unsigned count) = 0;
};

// Position, length and locking of a stream that has them. Origins of stSeek: 0 start, 1 current
// position, 2 end.
class KwStreamPos {
public:
    virtual ~KwStreamPos() = default;
    virtual unsigned stGetLength() = 0;
    virtual unsigned stGetPosition() = 0;
    virtual long stSeek(long offset, int origin) = 0;
    // 0 on success.
    virtual int stLock(unsigned position, unsigned count, int reserved) = 0;
    virtual int stUnlock(unsigned position, unsigned count) = 0;
};

class KwInFileStream : public KwInStream, public virtual KwStreamPos {
};

class KwOutFileStream : public KwOutStream, public virtual KwStreamPos {
};

class KwFileStream : public KwInFileStream, public KwOutFileStream {
};
