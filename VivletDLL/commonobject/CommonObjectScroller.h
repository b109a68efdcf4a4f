// The thumb of a scroll bar: a button dragged along its track, whose picture is composed at run
// time from an end piece, repeated middle pieces and another end piece, so that its length shows
// the visible share of the scrolled content. It reports its offset to the scrolled object (and to
// a second one) and follows the scroll information that object sends back. The focus scroller
// composes three such pictures, for the inactive, active and focus states of its button.
#pragma once

#include "commonobject/CommonObjectButton.h"
#include "pages/OnButton.h"

#include <string>

class PDibPicture;

// What a scroll track sends to its scroller: the page's mouse position at the time.
struct TrackClickData {
    bool horizontal;
    int x;
    int y;
};

// The three pieces of a thumb picture; a triple of names resolved on a page, and what was last
// composed from them, so that an unchanged request leaves the picture alone.
struct ThumbPieces {
    std::string names[3]; // first end, middle, second end
    Picture* shown[3] = {};
    int middles = -1;
};

class CommonObjectScroller : public CommonObjectButton {
public:
    // A bare scroller: no pictures, no drag data.
    CommonObjectScroller(CommonObjectEventManager* manager, bool horizontal, bool vertical);
    CommonObjectScroller(CommonObjectEventManager* manager, bool horizontal, bool vertical, const char* buttonPicture,
                         long notifyID, const char* firstEnd, const char* middle, const char* secondEnd,
                         long notifyID2);
    ~CommonObjectScroller() override;

    // Detaches from the previous target and attaches to the new one; the previous ID.
    long SetNotifyID(long id) override;
    bool IsObjectType(int type) override;
    bool HandleEvent(COEvent* e) override;
    // The position of the track, not of the thumb.
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObjectButton::SetPos;
    // The track's length, not the thumb's.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetTransformMatrix(TransformMatrix* matrix) override;

    virtual void SetScrollInfoY(int visible, int total, int position);
    virtual long SetNotifyID2(long id);
    virtual long GetNotifyID2();
    virtual void UnconventionalMode();
    virtual void SetScrollInfoX(int visible, int total, int position);
    // Composes the thumb for a length; the thumb's length.
    virtual int SetScrollerWidth(int length);
    virtual int SetScrollerHeight(int length);

protected:
    bool OnPosChanged(int x, int y) override;
    bool IsDragable() override { return true; }

    OnButton::DragData* Drag();
    bool IsHorizontal() const { return m_horizontal; }
    bool IsVertical() const { return m_vertical; }
    enum class Composition { Missing, Unchanged, Composed };
    // Composes the pieces into the picture along the axis, unless the same pieces and number of
    // middle pieces are shown already. roundUp: a wanted length that is not a whole number of
    // middle pieces gets one more. `composed` receives the thumb's length.
    static Composition Compose(Page* page, ThumbPieces& pieces, PDibPicture* picture, bool vertical, int length,
                               bool roundUp, int& composed);
    static void Empty(ThumbPieces& pieces, PDibPicture* picture);

private:
    int ComposeThumb(bool vertical, int length);
    void SetScrollInfo(bool vertical, int visible, int total, int position);
    void MoveThumb(int x, int y);
    void TrackClick(const TrackClickData& click);
    void SendToTargets(unsigned code, long value, bool withBy, bool vertical);

    TransformMatrix* m_combined = nullptr;
    ThumbPieces m_pieces;
    PDibPicture* m_picture = nullptr;
    int m_lastX = int(0xDEADCAFE);
    int m_lastY = int(0xDEADCAFE);
    bool m_horizontal;
    bool m_vertical;
    bool m_conventional = true;
    long m_notifyID2 = 0;
};

class CommonObjectFocusScroller : public CommonObjectScroller {
public:
    // The nine names: inactive, active and focus triples, each first end, middle, second end.
    CommonObjectFocusScroller(CommonObjectEventManager* manager, bool horizontal, bool vertical,
                              const char* buttonPicture, long notifyID, const char* const names[9], long notifyID2);
    ~CommonObjectFocusScroller() override;

    int SetScrollerWidth(int length) override;
    int SetScrollerHeight(int length) override;

private:
    int ComposeAll(bool vertical, int length);

    ThumbPieces m_pieces[3];
    PDibPicture* m_pictures[3] = {};
};
