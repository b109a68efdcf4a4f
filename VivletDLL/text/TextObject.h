// A one-colour text sprite of a page: the string drawn glyph by glyph with a bitmap font into a
// 24-bit picture with a transparency mask, shown by a sprite of its own on the page's screen.
// Texts may carry a format mask, span several lines, be filled with a foreground picture, or be
// measured through a text field instead of being drawn.
#pragma once

#include "text/TextObjectNS.h"

#include "imaging/CPoint32.h"
#include "mfc/CString.h"

class ActiveObject;
class CRect2;
class Font;
class LiveScreen;
class PDibPicture;
class Page;
class Picture;
class TextField;
class TransformMatrix;

class TextObject {
public:
    // Draws the text when it is given, and enters the object at the head of the screen's texts.
    TextObject(Font* font, const char* text, int x, int y, TextObjectNS::Alignment alignment, Page* page,
        LiveScreen* screen, short z, TransformMatrix* matrix);
    // Kills the sprite and leaves the screen's texts.
    ~TextObject();
    TextObject(const TextObject&) = delete;
    TextObject& operator=(const TextObject&) = delete;

    // The screen tears the object down while it empties its own list.
    void KillFromScreen();
    // The screen let the object go.
    void DetachFromScreen() { m_screen = nullptr; }

    // Lays the text out at the anchor (x, y) and draws it; a null text only unsets the area.
    void SetText(const char* text, int x, int y, TextObjectNS::Alignment alignment);
    void SetTextOnly(const char* text);
    // Draws the text moved by (dx, dy) and keeps the stored position.
    void SetTextWithOffset(const char* text, int dx, int dy);

    // Measured, not drawn, from the next SetText on.
    void SetTextField(TextField* field) { m_field = field; }
    TextField* GetTextField() const { return m_field; }
    // Placeholders 9, X and H take the text's characters; a mask starting with '~' is off.
    void SetFormat(const char* mask) { m_format = mask ? mask : ""; }
    const char* GetFormat() const { return m_format; }
    // Only the line step is used: non-zero makes a line feed start a new line that far below.
    void SetMultilineParms(short maxWidth, short maxLines, short lineStep);

    int IsAvailable(char c);
    // Width of the drawn picture; of one glyph; of a string (marked runs through the text field).
    int GetLength();
    int GetLength(char c);
    int GetLength(const char* text);
    // The font's width of the string, ignoring the text field.
    int GetLength2(const char* text);

    // Moves the stored position and the area by (x, y) less the left edge and the sprite along
    // with them; span 0 jumps.
    void MoveTo(int x, int y, int span);
    void SetZOrder(short z);
    void SetClipRect(ActiveObject* clip);
    void SetClipRect(CRect2* clip);
    void SetTransformMatrix(TransformMatrix* matrix);
    TransformMatrix* GetTransformMatrix() const { return m_matrix; }
    void Redraw();
    PDibPicture* GetPicture();
    // This object when the point hits one of its drawn pixels.
    TextObject* IsTextAt(int x, int y);
    // The drawn glyphs' bounds in page coordinates (right and top exclusive); unset bounds are
    // INT_MAX (left, bottom) and INT_MIN (right, top). Without a drawn glyph the vertical bounds
    // come from the font's blank.
    void GetArea(int* left, int* right, int* bottom, int* top);
    // Fills the glyph shapes from the next SetText on.
    void SetForegroundPicture(Picture* picture, bool owned);
    // Turns the text by degrees (counter-clockwise) about its anchor; 0 shows it upright.
    void SetDirection(int degrees);
    int GetDirection() const { return m_direction; }

    ActiveObject* GetAO() const { return m_sprite; }
    CPoint32 GetPosition() const { return CPoint32{m_x, m_y}; }
    short GetZOrder() const { return m_z; }
    TextObjectNS::Alignment GetAlignment() const { return m_alignment; }
    Font* GetFont() const { return m_font; }
    Page* GetPage() const { return m_page; }
    LiveScreen* GetScreen() const { return m_screen; }

private:
    static void SpriteKilled(void* self, ActiveObject* dying, bool, void*);
    // Runs the layout pen over the text: measure (draw null) or draw into the upright picture.
    void WalkGlyphs(const char* text, PDibPicture* draw);
    void DrawPicture(const char* text);
    void FillForeground();
    void DropSprite();
    void RotatePicture();

    Font* m_font;
    LiveScreen* m_screen;
    TextField* m_field = nullptr;
    Page* m_page;
    int m_x;
    int m_y;
    int m_anchorOffset = 0;
    TextObjectNS::Alignment m_alignment;
    short m_z;
    short m_multiline[3] = {0, 0, 0};
    TransformMatrix* m_matrix;
    int m_left, m_right, m_bottom, m_top;
    CString m_format;
    PDibPicture* m_upright = nullptr;
    // The upright picture turned by the direction and cropped to its visible pixels.
    PDibPicture* m_rotated = nullptr;
    ActiveObject* m_sprite = nullptr;
    Picture* m_foreground = nullptr;
    bool m_ownsForeground = false;
    int m_direction = 0;
};
