// Sprite frames for tests: records read from archives inside a project load, sprite data made of
// random or encoded rows, and the reference composition of a placed frame.
#pragma once

#include "imaging/BitmapPicture.h"
#include "imaging/ObjectPicture.h"
#include "SpriteReference.h"
#include "SpriteRecords.h"

#include "core/ArchiveOwnership.h"
#include "core/EngineServices.h"
#include "core/MemoryPool.h"
#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace fixture {

// Reads records as a project load does: in the project's arena, with its string pool (the
// engine's answer while the fixture stands in for it).
class ProjectLoad : public ::testing::Test, public EngineServices {
protected:
    void SetUp() override
    {
        SchemaVersionRegistry::ResetAll();
        arena = std::make_unique<MemoryPool>(EObject::kProjectBlockSize);
        arena->SetBlockAlloc(1);
        engine = EngineServices::Provide(this);
    }
    void TearDown() override
    {
        EndLoad();
        EngineServices::Provide(engine);
        arena.reset();
    }
    StringPool* GetLoadingStringPool() override { return pool; }

    void Load(ArchiveWriter& w)
    {
        EndLoad();
        SchemaVersionRegistry::ResetAll();
        bytes = w.Bytes();
        file = std::make_unique<CMemFile>(bytes.data(), UINT(bytes.size()));
        ar = std::make_unique<CArchive>(file.get(), CArchive::load);
        pool = new StringPool(0);
        DObject::UseMemoryPool(arena.get());
    }
    void EndLoad()
    {
        if (!pool)
            return;
        delete pool;
        pool = nullptr;
        DObject::UseMemoryPool(nullptr);
    }

    template <class T> T* Next() { return ArchiveOwnership::ReadRoot<T>(*ar); }

    // The exception class that reading the next object raises, null when none. The read runs in
    // an arena of its own, as in a project load, where the refused object stays; the arena then
    // goes with it.
    template <class T> const CRuntimeClass* NextFails()
    {
        MemoryPool refused(EObject::kProjectBlockSize);
        DObject::UseMemoryPool(nullptr);
        DObject::UseMemoryPool(&refused);
        DObject::SetBlockAlloc(1);
        const CRuntimeClass* thrown = nullptr;
        try {
            Next<T>();
        } catch (CException* e) {
            CExceptionGuard guard(e);
            thrown = e->GetRuntimeClass();
        }
        DObject::SetBlockAlloc(0);
        DObject::UseMemoryPool(nullptr);
        EXPECT_EQ(refused.GetLiveObjects(), 1);
        refused.Free(const_cast<char*>(refused.GetFirstBlock()) + MemoryPool::kAlignment);
        DObject::UseMemoryPool(arena.get());
        return thrown;
    }

    std::unique_ptr<MemoryPool> arena;
    EngineServices* engine = nullptr;
    StringPool* pool = nullptr;
    std::vector<BYTE> bytes;
    std::unique_ptr<CMemFile> file;
    std::unique_ptr<CArchive> ar;
};

// One frame's rows: the codes (or raw triplets) and the triplets of each row, and the sprite
// data they make, in the order the loader attaches them.
struct FrameRows {
    int format = 0;
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> codes, colors;

    std::vector<uint8_t> Data() const
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < codes.size(); ++i) {
            out.insert(out.end(), codes[i].begin(), codes[i].end());
            out.insert(out.end(), colors[i].begin(), colors[i].end());
        }
        return out;
    }
    std::vector<ref::SpritePixel> Pixels(int row) const
    {
        return ref::ExpandRow(format, codes[size_t(row)], colors[size_t(row)], width);
    }
};

inline FrameRows RandomFrame(int format, int width, int height, std::mt19937& rng)
{
    FrameRows f{format, width, height, {}, {}};
    f.codes.resize(size_t(height));
    f.colors.resize(size_t(height));
    if ((format & 3) == 3)
        return f;
    for (int y = 0; y < height; ++y)
        ref::RandomRow(format == 5 ? 1 : format, width, rng, f.codes[size_t(y)], f.colors[size_t(y)]);
    return f;
}

// The destination after a frame placed at (x, y) with its hot spot, as the rules say.
inline void ReferenceBlit(const FrameRows& f, int hotX, int hotY, int x, int y, bool mirrored,
    const ref::Tables* tables, BitmapPicture& dst, std::vector<uint8_t>& data, std::vector<uint8_t>& mask)
{
    const uint32_t flags = dst.GetFlags();
    const int destKind = static_cast<int>(flags & 3);
    const int px = dst.PixelBytes();
    const int w = dst.GetXSize();
    const int ox = x - hotX, oy = y - hotY;
    for (int r = 0; r < dst.GetYSize(); ++r) {
        int sy = r - oy;
        if (sy < 0 || sy >= f.height)
            continue;
        auto pixels = f.Pixels(sy);
        for (int c = 0; c < w; ++c) {
            int sx = mirrored ? (f.width - 1) - (c - ox) : c - ox;
            if (sx < 0 || sx >= f.width)
                continue;
            uint8_t* d = data.empty() ? nullptr : &data[size_t((r * w + c) * px)];
            uint8_t* m = mask.empty() ? nullptr : &mask[size_t(r * w + c)];
            ref::ApplyPixel(destKind, f.format, size_t(sx) < pixels.size() ? &pixels[size_t(sx)] : nullptr, tables,
                d, m);
        }
    }
}

} // namespace fixture
