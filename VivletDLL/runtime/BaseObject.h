// A named sprite set of the project archive: the frames of its sprites, the node trees that
// animate them and the paths they move along. The archive holds only the frames' descriptions;
// their pixels come from a sprite data file (the data name followed by ".KWC") for true-colour
// screens, read into a pixel store of reserved virtual memory when a screen first needs it and
// returned when the last user goes. Palette screens hand the frames their pixels themselves.
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CList.h"
#include "mfc/CMap.h"

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include <cstddef>
#include <cstdint>

class FrameCtrl;
class KwInStream;
class LiveScreen;
class ObjectPicture;
class Project;
class SoundServer;

class BaseObject : public CObject, public DObject {
    DECLARE_ARCHIVED(BaseObject)
public:
    BaseObject();
    ~BaseObject() override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

    // 1, with a log line, then the pixel store is read once for all users.
    void Load(Project* project);
    void Unload();
    // Frames take their rows from a palette screen's sprite data at *position, which advances.
    void LoadData(LiveScreen* screen, int unused, unsigned char** position);
    void RegisterSounds(SoundServer* server);

    ObjectPicture* Pic(const char* name);
    FrameCtrl* Frames(const char* name);
    bool IsNamed(const char* name) const;
    const char* GetName() const { return m_name; }
    const char* GetDataName() const { return m_dataName; }
    CObList& GetPictures() { return m_pictures; }
    CMapStringToOb* GetPictureMap() { return &m_pictureMap; }
    CObList& GetFrames() { return m_frames; }
    CObList& GetPaths() { return m_paths; }
    int GetLoadCounter() const { return m_loadCounter; }

    // A reserved and committed block of at least size bytes; null when none can be had.
    unsigned char* EnsurePixelStore(size_t size);
    unsigned char* GetPixelStore() const { return m_store; }
    size_t GetCommittedSize() const { return m_committed; }

    // The largest pixel store a sprite data file may ask for.
    static constexpr size_t kMaxPixelStore = size_t(256) << 20;

    // Reads sprite data (the inflated part of a ".KWC" file) into the pixel store and returns
    // the bytes written. Throws the MFC user exception for an image record it cannot decode.
    size_t ReadSpriteData(KwInStream* in);

protected:
    CObList m_pictures;
    CObList m_frames;
    const char* m_name = nullptr;
    const char* m_dataName = nullptr;
    CMapStringToOb m_pictureMap;
    CMapStringToOb m_frameMap;
    CObList m_paths;
    int32_t m_kept = 0;
    unsigned char* m_store = nullptr;
    size_t m_reserved = 0;
    size_t m_committed = 0;
    short m_loadCounter = 0;
    // Whether the frames are the set's own (else the project's), as the set's record said.
    bool m_ownsPictures = true;

private:
    void AttachPictures(const unsigned char* data, size_t size);
    void ReadFile(const char* path);
    void DetachPictures();
    void FreePixelStore();
};
