/*
 * Walks RIFF chunks over a C stdio stream. The stream's own position is the only cursor, so
 * reading, seeking, descending and ascending all affect one another. A caller descends into a
 * chunk, reads its data, then ascends with the same record, whose data offset and size give the
 * place to move to. The file size is measured once at opening and bounds every header read and
 * every chunk.
 */
#include "win32/Mmio.h"

#include "win32/File.h"
#include "win32/PathMapping.h"

#include <cstdio>

struct HMMIO__ {
    FILE* file = nullptr;
    uint64_t size = 0;
};

namespace {

bool ReadAt(HMMIO file, uint64_t at, unsigned char* out, size_t bytes)
{
    if (at + bytes > file->size || std::fseek(file->file, static_cast<long>(at), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, bytes, file->file) == bytes;
}

DWORD Le32(const unsigned char* p)
{
    // Each byte is widened before the shift, so a top byte of 0x80 or more does not land in an
    // int's sign bit. The result does not depend on the host's byte order.
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16
        | static_cast<DWORD>(p[3]) << 24;
}

bool HasType(FOURCC id)
{
    return id == FOURCC_RIFF || id == FOURCC_LIST;
}

} // namespace

HMMIO mmioOpen(LPCSTR name, LPMMIOINFO, DWORD flags)
{
    std::string path;
    // MMIO_READ is zero, so the test demands that both low mode bits are clear. Other flags, such
    // as MMIO_ALLOCBUF, pass and have no effect.
    if (!name || (flags & 0x3) != MMIO_READ || !MapPath(name, path))
        return nullptr;
    FILE* f = ReadRegularFile(path.c_str());
    if (!f)
        return nullptr;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    long size = std::ftell(f);
    std::rewind(f);
    auto* file = new HMMIO__;
    file->file = f;
    file->size = size > 0 ? static_cast<uint64_t>(size) : 0;
    return file;
}

UINT mmioClose(HMMIO file, UINT)
{
    if (!file)
        return MMIOERR_CANNOTOPEN;
    std::fclose(file->file);
    delete file;
    return 0;
}

LONG mmioRead(HMMIO file, HPSTR buffer, LONG bytes)
{
    if (!file || !buffer || bytes < 0)
        return -1;
    return static_cast<LONG>(std::fread(buffer, 1, static_cast<size_t>(bytes), file->file));
}

LONG mmioSeek(HMMIO file, LONG offset, int origin)
{
    if (!file || std::fseek(file->file, offset, origin) != 0)
        return -1;
    long at = std::ftell(file->file);
    return at >= 0 && at <= 0x7FFFFFFF ? static_cast<LONG>(at) : -1;
}

UINT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags)
{
    if (!file || !chunk)
        return MMIOERR_CHUNKNOTFOUND;
    long here = std::ftell(file->file);
    if (here < 0)
        return MMIOERR_CANNOTSEEK;
    uint64_t at = static_cast<uint64_t>(here);
    uint64_t end = file->size;
    // Descending moves a RIFF or LIST offset on by 4 and takes 4 off the size, so this sum is
    // still the parent's true end.
    if (parent)
        end = std::min<uint64_t>(end, static_cast<uint64_t>(parent->dwDataOffset) + parent->cksize);
    FOURCC wantId = chunk->ckid;
    FOURCC wantType = chunk->fccType;
    if (flags & MMIO_FINDRIFF)
        wantId = FOURCC_RIFF;
    else if (flags & MMIO_FINDLIST)
        wantId = FOURCC_LIST;
    bool find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    while (at + 8 <= end) {
        unsigned char head[12];
        if (!ReadAt(file, at, head, 8))
            return MMIOERR_CANNOTREAD;
        MMCKINFO found {};
        found.ckid = Le32(head);
        found.cksize = Le32(head + 4);
        uint64_t data = at + 8;
        if (HasType(found.ckid)) {
            if (!ReadAt(file, data, head + 8, 4))
                return MMIOERR_CANNOTREAD;
            found.fccType = Le32(head + 8);
        }
        found.dwDataOffset = static_cast<DWORD>(HasType(found.ckid) ? data + 4 : data);
        // Chunks of odd size carry a pad byte: data at 20 with size 5 puts the next header at 26.
        // The 64-bit sum cannot wrap, even for a size near 4 GiB.
        uint64_t next = data + found.cksize + (found.cksize & 1);
        bool matches = !find || (found.ckid == wantId && (!(flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) || found.fccType == wantType));
        if (matches) {
            // A chunk reaching past its parent or the file is cut to what is there.
            if (data + found.cksize > end)
                found.cksize = static_cast<DWORD>(end - data);
            // Cut first, then take off the form type: a LIST with data at 20 and size 10 reports
            // offset 24 and size 6, ending at 30 either way.
            if (HasType(found.ckid))
                found.cksize = found.cksize >= 4 ? found.cksize - 4 : 0;
            *chunk = found;
            std::fseek(file->file, static_cast<long>(found.dwDataOffset), SEEK_SET);
            return 0;
        }
        at = next;
    }
    // The record is unchanged, but the stream stays where the last header read left it; seek back
    // before searching again.
    return MMIOERR_CHUNKNOTFOUND;
}

UINT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT)
{
    if (!file || !chunk)
        return MMIOERR_CANNOTSEEK;
    uint64_t end = static_cast<uint64_t>(chunk->dwDataOffset) + chunk->cksize;
    // Steps over the pad byte: an end at 25 becomes 26. The limit below covers a last chunk whose
    // pad byte is absent.
    end += end & 1;
    if (end > file->size)
        end = file->size;
    return std::fseek(file->file, static_cast<long>(end), SEEK_SET) == 0 ? 0 : MMIOERR_CANNOTSEEK;
}
