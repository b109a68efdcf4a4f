// The screen of the true-colour mode: a 24-bit bitmap whose sprite sets read their own sprite
// data files.
#pragma once

#include "runtime/LiveScreen.h"

class LiveScreen16M : public LiveScreen {
public:
    LiveScreen16M(Project* project, int width, int height, Page* page);
    // Unloads every sprite set and deletes the picture.
    ~LiveScreen16M() override;

    int Activate(CObList* baseObjects, const char* dataName, SoundServer* server) override;
    int GetBitsPerPixel() override { return 24; }
    void UnparkBaseObjects(SoundServer* server, LiveScreen* previous) override;
    void SetSize(int width, int height) override;

    // Without a picture: a 24-bit screen picture for the display's depth.
    void CreatePicture();
};
