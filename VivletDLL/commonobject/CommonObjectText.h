// The leaf widget of a text object, and its zero-size variant that layouts give no room. The
// widget keeps the full text; what it shows may be shortened with an ellipsis to a width.
#pragma once

#include "commonobject/CommonObject.h"

#include "core/KwString.h"

class DynaText;
class Font;
class TextObject;

class CommonObjectText : public CommonObject {
public:
    explicit CommonObjectText(CommonObjectEventManager* manager);
    CommonObjectText(CommonObjectEventManager* manager, TextObject* text);
    // From the page description's text of that name; maxWidth -1 shows the text as it is.
    CommonObjectText(CommonObjectEventManager* manager, KwString textName, KwString text, int maxWidth, bool asPath);
    CommonObjectText(CommonObjectEventManager* manager, DynaText* description, KwString text);
    // colour: a non-zero lowest byte, then red, green and blue in the next three bytes.
    CommonObjectText(CommonObjectEventManager* manager, Font* font, long colour, KwString text, int x, int y,
                     int zOrder, int maxWidth, bool asPath);
    ~CommonObjectText() override;

    bool IsObjectType(int type) override;
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObject::SetPos;
    int GetWidth() override;
    int GetHeight() override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    void SetClipRect(ActiveObject* clip) override;
    void SetDormant(bool dormant, ActiveObject* clip) override;
    void SetClipRect(CRect2* clip) override;
    int AddZOrder(int delta) override;
    void SetZOrder(int z) override;
    int GetZOrder() override;
    void ExportObject() override;
    void KillObject() override;

    // Stores the full text and shows it, shortened to maxWidth pixels with the description's
    // font unless maxWidth is -1; true when it was shortened.
    virtual bool SetText(KwString text, int maxWidth, bool asPath);

    // A uniform foreground of these components for the glyphs drawn from now on.
    void SetColor(int red, int green, int blue, int alpha);
    KwString GetTextContent() const { return m_text; }
    TextObject* GetTextObject() const { return m_textObject; }

private:
    // The description's text object and parameters; multiLine adds its line parameters.
    void CreateFrom(DynaText* description, bool multiLine);
    void ShowAsGiven(const KwString& text, int maxWidth, bool asPath);
    void ReleaseText();

    KwString m_text;
    KwString m_textName;
    TextObject* m_textObject = nullptr;
    DynaText* m_description = nullptr;
    Font* m_font = nullptr;
};

class CommonObjectZeroSizeText : public CommonObjectText {
public:
    using CommonObjectText::CommonObjectText;
    CommonObjectZeroSizeText(CommonObjectEventManager* manager, const char* textName, const char* text, int maxWidth,
                             bool asPath)
        : CommonObjectText(manager, KwString(textName), KwString(text), maxWidth, asPath)
    {
    }
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
};
