// One frame of a sprite set: geometry and name from the project archive, pixels as run-length
// rows inside sprite data that a loader attaches later. The frame owns no pixels.
#pragma once

#include "imaging/Picture.h"
#include "imaging/SpriteRunReader.h"

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

class AlphaTables;
class CMapStringToOb;
class Project;

class ObjectPicture : public Picture, public DObject {
    DECLARE_ARCHIVED(ObjectPicture)
public:
    // Flag bits of a frame beside those of every picture; flags & 7 is its row format.
    enum SpriteFlags : uint32_t {
        kLoadedOnDemand = 0x10,
        kNoDither = 0x20,
        kSpriteFrame = 0x80,
    };

    // As the archive reader makes it, before the record is read.
    ObjectPicture();
    // Only whether the sources are given matters: no data source makes the frame mask only, no
    // mask source makes it opaque. The project and the name are not kept.
    ObjectPicture(Project* project, const char* name, const char* dataSource, const char* maskSource);
    ~ObjectPicture() override;

    void Serialize(CArchive& ar) override;

    // The name lives in the project's string pool: null when the frame has none.
    const char* GetName() override;
    CString GetNameAsString() override;
    void SetName(const char*) override {}
    void Clear() override {}
    // Loaded once rows are attached; a frame of no pixels always is.
    int IsLoaded() override;
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

    int IsLoadedOnDemand() const { return (m_flags & kLoadedOnDemand) != 0; }
    int IsNoDither() const { return (m_flags & kNoDither) != 0; }

    // Attaches the rows of this frame from the sprite data at *cursor, which ends at `end`, and
    // moves the cursor behind them. True colour: the rows were loaded for a 24-bit screen;
    // otherwise `screen` is the palette screen's translucency tables. A row whose data runs out
    // ends at the data's end, and so does everything after it.
    void SetPixelData(const AlphaTables* screen, int trueColour, const unsigned char** cursor,
        const unsigned char* end);
    // Returns the frame to not loaded; the row table stays for the next load.
    void Unload();
    void AddToNameMap(CMapStringToOb* map);
    static void Kill(ObjectPicture* picture) { delete picture; }

    const AlphaTables* GetPaletteScreen() const { return m_paletteScreen; }

    static short s_schema;

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    void Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);

    // One entry per row: its data and mask parts inside the sprite data.
    SpriteRow* m_rows = nullptr;
    int m_rowCount = 0;
    const AlphaTables* m_paletteScreen = nullptr;
    const char* m_poolName = nullptr;
};
