// Paths that let a page drag an object with the mouse in special ways: along one axis through an
// anchor while Ctrl is held, snapping to guide lines and a grid, or with a coordinate read-out.
// They are made in code and run through an ActIPath like every interpolation path.
#pragma once

#include "runtime/MouseIPath.h"

#include <memory>
#include <vector>

class FormattedTextApplication;
class FormattedTextPicture;

// At the mouse; with Ctrl held, on the axis through the anchor nearer to the mouse.
class Mouse90IPath : public MouseIPath {
public:
    Mouse90IPath(short anchorX, short anchorY);

    void Init(ActIPath* path, ActiveObject* object) override;
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;
    CPoint32 GetLastPoint() const { return m_lastPoint; }

private:
    short m_anchorX;
    short m_anchorY;
    CPoint32 m_lastPoint;
};

// At the mouse, an edge of the object snapped one pixel past a guide line within 15 pixels, then
// to the grid. Ctrl keeps it on one axis through the anchor only while HonorCtrl is on.
class MouseGridPath : public MouseIPath {
public:
    MouseGridPath(short anchorX, short anchorY);

    void Init(ActIPath* path, ActiveObject* object) override;
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;
    CPoint32 GetLastPoint() const { return m_lastPoint; }

    // The background moved by (dx, dy): anchor and origin move with it.
    void BackgroundScrolled(int dx, int dy);
    static void HonorCtrl(bool honor) { s_honorCtrl = honor; }

    // Set by the host.
    void AddGuide(int position, bool horizontal) { m_guides.push_back(Guide{ position, horizontal }); }
    void ClearGuides() { m_guides.clear(); }
    void SetOrigin(int x, int y) { m_originX = x, m_originY = y; }
    void SetObjectSize(int width, int height) { m_width = width, m_height = height; }
    void SetGuidesOn(bool on) { m_guidesOn = on; }
    void SetGridOn(bool on) { m_gridOn = on; }
    void SetGridStep(int x, int y) { m_gridStepX = x, m_gridStepY = y; }

private:
    struct Guide {
        int position;
        bool horizontal;
    };

    short m_anchorX;
    short m_anchorY;
    std::vector<Guide> m_guides;
    int m_originX = 0, m_originY = 0;
    int m_width = 0, m_height = 0;
    bool m_guidesOn = false;
    bool m_gridOn = false;
    int m_gridStepX = 32, m_gridStepY = 32;
    CPoint32 m_lastPoint;
    static bool s_honorCtrl;
};

// At the mouse plus an offset, with a picture of the mouse's coordinates that the host shows
// beside the object; the display writes the text whenever the mouse has moved.
class MousePathWithPosDispl : public MouseIPath {
public:
    class MousePosDispl {
    public:
        virtual ~MousePosDispl() = default;
        // Writes the text of the mouse position into the picture: "x,y" in Arial, 8 points.
        virtual void GetDisplayText(FormattedTextPicture* picture, int x, int y);
    };

    // Without a display the default one is used; a given one is not owned.
    MousePathWithPosDispl(MousePosDispl* display, short dx, short dy);
    ~MousePathWithPosDispl() override;

    void Init(ActIPath* path, ActiveObject* object) override;
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;
    // The coordinate picture, owned by the path.
    FormattedTextPicture* GetPicture() const { return m_picture.get(); }
    MousePosDispl* GetDisplay() const { return m_display; }

private:
    MousePosDispl* m_display;
    CPoint32 m_lastMouse;
    std::unique_ptr<FormattedTextApplication> m_application;
    std::unique_ptr<FormattedTextPicture> m_picture;
    bool m_running = false;
};
