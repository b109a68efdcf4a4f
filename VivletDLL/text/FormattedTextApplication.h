// The host context that formatted texts serve: how hyperlinks show (per text or for all), the
// link codecs for RTF field instructions and HTML anchors, and hooks an embedding program
// overrides. The library keeps one default application for the whole process.
#pragma once

#include "core/KwString.h"
#include "text/KwLink.h"

#include <deque>
#include <list>
#include <map>
#include <string>
#include <tuple>

class CString;
class FormattedText;

class FormattedTextApplication {
public:
    struct LinkAttributes {
        long colors[4] = { 0, 0, 0, 0 };
        bool underlines[4] = { true, true, true, true };
        bool enabled[3] = { false, false, false }; // entries 1 to 3
    };
    using TextLinkMode = int; // 3 shows entry 3 where it is enabled, anything else entry 0
    using ManualJustifyMode = int;

    FormattedTextApplication();
    virtual ~FormattedTextApplication();
    FormattedTextApplication(const FormattedTextApplication&) = delete;
    FormattedTextApplication& operator=(const FormattedTextApplication&) = delete;

    // The process's default application, made when the library loads.
    static FormattedTextApplication* GetDefault();

    // What follows "HYPERLINK " in an RTF field instruction; empty for no link.
    virtual KwString ExportLinkRTF(KwLink* link);
    // A new link the caller owns.
    virtual KwLink* ImportLinkRTF(KwString instruction);
    // The attributes of an HTML anchor, or with urlOnly the bare target.
    virtual KwString ExportLinkHTML(KwLink* link, bool urlOnly);
    virtual void ReplaceVariable(KwString&) { }
    virtual void ReplaceFont(KwString&) { }
    virtual ManualJustifyMode GetManualJustifyMode() { return 1; }
    virtual int GetAdditionalTDWidthForClearpixel() { return 0; }
    virtual CString GetClearpixelTag(int width, bool last);

protected:
    // A text's own link attributes, when it is served.
    virtual void SetLinkAttributes(FormattedText* text, LinkAttributes attributes);

public:
    // The default for every text without its own.
    virtual void SetLinkAttributes(LinkAttributes attributes);
    // t may be null; isDefault, when given, tells whether the default answered.
    virtual LinkAttributes GetLinkAttributes(FormattedText* text, bool* isDefault);
    virtual void SetDisplayedLinkMode(TextLinkMode mode);
    virtual long GetDisplayedLinkColor(FormattedText* text);
    virtual bool GetDisplayedLinkUnderline(FormattedText* text);
    // False when the text is served already (or, for removal, was not).
    virtual bool AddFormattedText(FormattedText* text);
    virtual bool RemoveFormattedText(FormattedText* text);
    // Paste forces this font name (null: keeps the names) and size (-1: keeps the sizes).
    virtual const char* GetIgnoreFontNameOnPaste() { return nullptr; }
    virtual int GetIgnoreFontSizeOnPaste() { return -1; }

protected:
    virtual void RemoveLinkAttributes(FormattedText* text);
    virtual bool ExportBrowserOptionsRTF(KwLink::KwLinkInNewBrowser* browser, KwString& name, KwString& options);
    virtual void ImportBrowserOptionsRTF(KwLink::KwLinkInNewBrowser* browser, KwString name, KwString options);
    virtual bool ExportBrowserOptionsHTML(KwLink::KwLinkInNewBrowser* browser, KwString& name,
        KwString& features);

public:
    KwString GetStyleString() const { return m_styleString; }
    // The script lines that correct sizes a browser draws otherwise: none, since every size is
    // printed as the pixel size the layout measured the text with.
    KwString GetNS6SizeCorrectionString() const { return KwString(); }

    // The HTML style registries: the number of a face, colour, size (the pixel height as a font
    // stores it, negative, with the line height) or combination of them, registered with its CSS
    // rule in the style string when it is new. Numbers count from 0 per registry and stay valid
    // for the application's lifetime.
    int GetFontId(const char* face);
    int GetColorId(int color);
    int GetSizeId(int size, int lineHeight);
    int GetFontSizeId(KwString face, int size, int lineHeight);
    int GetFontColorId(KwString face, int color);
    int GetSizeColorId(int size, int lineHeight, int color);
    int GetFontSizeColorId(KwString face, int size, int lineHeight, int color);

private:
    struct Served {
        FormattedText* text;
        LinkAttributes* override; // owned; null: the default
    };
    Served* Find(FormattedText* text);
    void Notify(FormattedText* text);
    // Notify of every text served (only of those without link attributes of their own when
    // onlyDefault): a text that goes or comes meanwhile is left out.
    void NotifyAll(bool onlyDefault);

    TextLinkMode m_linkMode = 0;
    LinkAttributes m_defaultLinkAttributes;
    std::list<Served> m_texts;
    // One style registry: its keys in order of registration (a style's number is its position)
    // and the numbers by key. Fields a registry does not use stay empty or 0.
    using StyleKey = std::tuple<std::string, int, int, int>; // face, size, line height, colour
    struct StyleRegistry {
        std::deque<StyleKey> keys;
        std::map<StyleKey, int> numbers;
    };
    enum StyleFields { FaceField = 1, SizeField = 2, ColorField = 4 };
    int RegisterStyle(char letter, int fields, const char* face, int size, int lineHeight, int color);

    KwString m_styleString;
    StyleRegistry m_styleRegistries[7];
};
