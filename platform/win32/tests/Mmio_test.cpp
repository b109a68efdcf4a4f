/*
 * Builds small RIFF files byte by byte and checks how the mmio functions walk their chunks. Append
 * nests one byte vector inside another as a chunk, Write puts the result on disk under
 * VIVLET_HOME, and a test opens that path. A test has to descend into the form first, because the
 * MMCKINFO filled there bounds the later chunk searches.
 */
#include "win32/Mmio.h"

#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Append(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    LittleEndian::Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF keeps chunks on even offsets, and the pad byte is not counted in the size field. A body
    // of 3 bytes takes 4 + 4 + 3 + 1 = 12 bytes while its size field says 3.
    if (body.size() & 1)
        out.push_back(0);
}

std::string Write(const std::vector<uint8_t>& bytes)
{
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/test.riff";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(Mmio, DescendsPastPaddedChunksAndStaysInsideTheParent)
{
    std::vector<uint8_t> form = { 'W', 'A', 'V', 'E' };
    Append(form, "odd ", { 1, 2, 3 });
    Append(form, "data", { 9, 8 });
    std::vector<uint8_t> file;
    Append(file, "RIFF", form);
    Append(file, "tail", { 7, 7 }); // outside the form
    HMMIO mmio = mmioOpen(Write(file).c_str(), nullptr, MMIO_READ);
    ASSERT_NE(mmio, nullptr);

    MMCKINFO riff {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO chunk {};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(mmio, &chunk, &riff, MMIO_FINDCHUNK), 0u) << "found behind the padded odd chunk";
    EXPECT_EQ(chunk.cksize, 2u);
    char data[2];
    EXPECT_EQ(mmioRead(mmio, data, 2), 2);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(mmioAscend(mmio, &chunk, 0), 0u);

    // Offset 12 is just past "RIFF", the size and "WAVE", so this search covers the whole form
    // again from its first chunk.
    EXPECT_EQ(mmioSeek(mmio, 12, SEEK_SET), 12);
    MMCKINFO tail {};
    tail.ckid = mmioFOURCC('t', 'a', 'i', 'l');
    EXPECT_EQ(mmioDescend(mmio, &tail, &riff, MMIO_FINDCHUNK), static_cast<UINT>(MMIOERR_CHUNKNOTFOUND))
        << "a chunk outside the parent is not in it";
    mmioClose(mmio, 0);
    EXPECT_EQ(mmioOpen("no-such-file.wav", nullptr, MMIO_READ), nullptr);
}

TEST(Mmio, ChunksLongerThanTheFileAreCut)
{
    // The file has 24 bytes, but the form claims 0x7FFFFFFF and the data chunk 0xFFFF. Cut to the
    // file, the form keeps 24 - 12 = 12 bytes and the data chunk 24 - 20 = 4.
    std::vector<uint8_t> file = { 'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a',
        0xFF, 0xFF, 0, 0, 1, 2, 3, 4 };
    HMMIO mmio = mmioOpen(Write(file).c_str(), nullptr, MMIO_READ);
    ASSERT_NE(mmio, nullptr);
    MMCKINFO riff {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.cksize, 12u) << "the form type is not counted";
    MMCKINFO data {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(data.cksize, 4u);
    mmioClose(mmio, 0);
}

} // namespace
