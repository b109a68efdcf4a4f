// A button whose inactive, active and focus pictures are composed at run time from named pieces
// (an optional end, a middle piece tiled to any length, an optional second end) for a width or a
// height; it may carry a drag range. The scroll track is one that, while pressed, keeps telling
// its scroller where the mouse is, so that the thumb steps toward it.
#pragma once

#include "commonobject/CommonObjectButton.h"

#include <string>

class PDibPicture;

class CommonObjectMultiButton : public CommonObjectButton {
public:
    // The nine names: inactive, active and focus triples, each first end, middle, second end;
    // the ends may be null or empty. plainPosition: SetPos does not go through the drag matrix.
    CommonObjectMultiButton(CommonObjectEventManager* manager, bool horizontal, const char* buttonPicture,
                            long notifyID, const char* const names[9], bool plainPosition, bool withDrag);
    ~CommonObjectMultiButton() override;

    void SetPos(int x, int y) override;
    using CommonObjectButton::SetPos;
    // Compose the three pictures for a length: SetWidth for a horizontal button, SetHeight for a
    // vertical one.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    // Shifts the tiling of the middle piece by that many pixels.
    void SetTileOffset(int offset) { m_tileOffset = offset; }
    // 0: no maximum.
    void SetMaxSize(int width, int height);
    void SetDragInfo(int minX, int minY, int maxX, int maxY, int x, int y);
    // The drag range and the drag matrix's offset.
    void GetDragInfo(int* minX, int* minY, int* maxX, int* maxY, int* x, int* y);

protected:
    bool IsHorizontal() const { return m_horizontal; }

private:
    struct Composed {
        Picture* pieces[3] = {};
        int length = -1;
        int tileOffset = 0;
    };
    void Compose(bool horizontal, int length);
    bool ComposeSet(int set, bool horizontal, int length);

    bool m_horizontal;
    bool m_plainPosition;
    std::string m_names[9];
    PDibPicture* m_pictures[3] = {};
    Composed m_composed[3];
    int m_tileOffset = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

class CommonObjectScrollSchiene : public CommonObjectMultiButton {
public:
    // triggerA and triggerB: the first delay and the repeat interval of the trigger events.
    CommonObjectScrollSchiene(CommonObjectEventManager* manager, bool horizontal, const char* buttonPicture,
                              long notifyID, const char* const names[9], int triggerA, int triggerB);
    ~CommonObjectScrollSchiene() override;

    // Asks for the trigger events again for a non-zero ID; the previous ID.
    long SetNotifyID(long id) override;
    bool HandleEvent(COEvent* e) override;

private:
    void RequestTrackEvents();

    int m_triggerA;
    int m_triggerB;
};
