// The screen of the palette colour mode: an 8-bit bitmap whose palette, sprite pixels and two
// translucency tables come from one screen data file, the data name followed by ".KWA", read when
// the screen is activated. The sprite sets' frames take their rows from that data.
#pragma once

#include "runtime/LiveScreen.h"

#include "imaging/AlphaTables.h"
#include "imaging/Palette.h"

#include <cstdint>
#include <vector>

class CFile;

class LiveScreen256 : public LiveScreen {
public:
    // The largest sprite data a screen data file may hold.
    static constexpr uint32_t kMaxSpriteData = uint32_t(256) << 20;
    // Translucency codes are mask bytes: more levels than that cannot be used.
    static constexpr uint16_t kMaxAlphaLevels = 256;

    LiveScreen256(Project* project, int width, int height, Page* page);
    ~LiveScreen256() override;

    // -1 when the screen data file is not found.
    int Activate(CObList* baseObjects, const char* dataName, SoundServer* server) override;
    int GetBitsPerPixel() override { return 8; }
    void UnparkBaseObjects(SoundServer* server, LiveScreen* previous) override;
    void TakeOverPicture(LiveScreen* previous) override;
    void FreePicture() override;
    void SetSize(int width, int height) override;

    // Fields 4 to 10 of the screen data file: the sprite data and the translucency tables.
    void LoadSprites(CFile* stream);

    const Palette& GetPalette() const { return m_palette; }
    const AlphaTables& GetAlphaTables() const { return m_alphaTables; }
    bool HasAlphaTables() const { return m_alphaTables.GetCount() > 0; }
    const unsigned char* GetSpriteDataEnd() const { return m_spriteData ? m_spriteData + m_spriteLength : nullptr; }
    size_t GetSpriteLength() const { return m_spriteLength; }

    // The two run-length code sets of the tables; decoding stops when the input is used up and
    // never writes beyond `size`.
    static std::vector<uint8_t> DecodeAlphaIndex(const uint8_t* input, size_t length, size_t size);
    static std::vector<uint8_t> DecodeAlphaAlpha(const uint8_t* input, size_t length, size_t size);

private:
    void CreatePicture();
    void DeleteAlphaTables() { m_alphaTables = AlphaTables(); }

    Palette m_palette;
    size_t m_spriteLength = 0;
    // Where the sprite data go for a screen without a project.
    std::vector<unsigned char> m_ownSpriteData;
    AlphaTables m_alphaTables;
};
