// A plain widget that shows a picture tiled to a size, or an area of one colour; it can switch
// from the tiled picture to a colour of the same size.
#pragma once

#include "commonobject/CommonObjectObject.h"

#include <cstdint>

class FixedSequence;
class TiledPicture;
class UniPicture;

class CommonObjectTiledObject : public CommonObjectObject {
public:
    explicit CommonObjectTiledObject(CommonObjectEventManager* manager);
    // An area of one colour; transparency 0 is opaque, 255 invisible.
    CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder, int x, int y, int width, int height,
                            uint8_t red, uint8_t green, uint8_t blue, uint8_t transparency);
    // The project's picture of that name tiled to the size (0: the picture's own).
    CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder, const char* pictureName, int x, int y,
                            int width, int height);
    // The picture tiled to the size; not owned, it must outlive the widget.
    CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder, Picture* picture, int x, int y,
                            int width, int height);
    ~CommonObjectTiledObject() override;

    bool IsObjectType(int type) override;
    bool HasFixedWidth() override { return false; }
    bool HasFixedHeight() override { return false; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void ExportObject() override;

    // The tiled picture takes another source, keeping its size.
    void Reinit(Picture* picture);
    void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t transparency);

private:
    void Show(short zOrder, Picture* picture, int x, int y);
    void Resize(int width, int height);

    UniPicture* m_color = nullptr;
    TiledPicture* m_tiled = nullptr;
    FixedSequence* m_sequence = nullptr;
};
