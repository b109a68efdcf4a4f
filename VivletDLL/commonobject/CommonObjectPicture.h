// Two leaf widgets of pictures: one that shows a 24-bit picture (its own or one it is given) and
// reads and writes its pixels, and a button placed and sized by its picture's design hot spot and
// design size rather than the current ones.
#pragma once

#include "commonobject/CommonObjectButton.h"

class PDibPicture;

class CommonObjectPicture : public CommonObjectObject {
public:
    // Colours are 0xTTRRGGBB: the top byte is the transparency (0 opaque, 255 invisible).
    CommonObjectPicture(CommonObjectEventManager* manager, int zOrder, int width, int height, bool withMask,
                        long colour);
    // Shows the picture, filled with the colour; owned: deleted with the widget.
    CommonObjectPicture(CommonObjectEventManager* manager, int zOrder, PDibPicture* picture, bool owned, long colour);
    ~CommonObjectPicture() override;

    // Marks the picture changed.
    void Redraw() override;

    // Outside the picture nothing is written and 0 read; without a mask the top byte reads 0.
    void SetPixel(int x, int y, long colour);
    long GetPixel(int x, int y);
    void Fill(long colour);
    PDibPicture* GetPicture() const { return m_picture; }

private:
    void Show(int zOrder);

    bool m_mask = false;
    bool m_owned = false;
    PDibPicture* m_picture = nullptr;
    int m_width = 0;
    int m_height = 0;
};

class CommonObjectHotSpotButton : public CommonObjectButton {
public:
    using CommonObjectButton::CommonObjectButton;

    // The corner given by the picture's design hot spot.
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObjectButton::SetPos;
    // The picture's design size.
    int GetWidth() override;
    int GetHeight() override;

    // The sprite's fixed picture, else its sequence's picture now; null without either.
    Picture* GetPicture() { return ShownPicture(); }
};
