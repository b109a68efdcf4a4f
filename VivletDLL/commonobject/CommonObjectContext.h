// A popup menu of the widget framework: lines stacked between a top and a bottom cap, each drawn on
// a background composed from three pictures (left cap, tiled middle, right cap), the line under the
// mouse highlighted, sub-menus opened beside their lines, and the menu closing by itself once the
// mouse has stayed away long enough. It tells its notifier when it closed.
//
// A menu never hides: closing parks it 9000 pixels right and up, opening brings it back, so
// everything that places a closed menu adds 9000 to both coordinates.
//
// A menu lives in the page of its event manager, or, while pages with windows of their own are
// active, in a child window page (MenuPage) that it moves and sizes instead of itself.
//
// The child list reads: bottom cap, newest line, ..., oldest line, top cap. A line is a plain
// collection: its background button first, then a text and/or a picture; a sub-menu line adds an
// arrow and a mask over the whole line, and carries "nCSMI" (the sub-menu's object ID).
#pragma once

#include "commonobject/CommonObjectCollection.h"
#include "core/Lifeline.h"
#include "mfc/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommonObjectButton;
class CommonObjectObject;
class CommonObjectText;
class Font;
class OnButton;
class Page;
class PDibPicture;
class Picture;
struct ContextMenuPageChoice;

class CommonObjectContext : public CommonObjectCollection {
public:
    static constexpr int kRowCount = 6;
    static constexpr int kParkOffset = 9000;
    // CloseDeadline values that are no time.
    static constexpr uint32_t kNoDeadline = uint32_t(-1);
    static constexpr uint32_t kNeverClose = uint32_t(-2);

    // picN: the names of rows 0-4 (top cap, line, pressed line, highlighted line, bottom cap), three
    // per row: left cap, middle tile, right cap. x = -1: 15 px left of the page's last mouse
    // position; y = -1: 15 px above it, -2: 10 px below it, -3: 100 px below it. Without a parent
    // the menu opens at once; a sub-menu starts closed.
    CommonObjectContext(CommonObjectEventManager* manager, CString contextString, int closeDelay, int zOrder,
                        CString pic1, CString pic2, CString pic3, CString pic4, CString pic5, CString pic6,
                        CString pic7, CString pic8, CString pic9, CString pic10, CString pic11, CString pic12,
                        CString pic13, CString pic14, CString pic15, int x, int y, CommonObjectContext* parent,
                        CString helpText);
    // Deletes the sub-menus and the content, ends a menu page, restores the help it displaced.
    ~CommonObjectContext() override;

    // Unlinks the sub-menus and lets go of the buttons and the menu page.
    void ExportObject() override;
    bool HandleEvent(COEvent* e) override;
    // Closes the menu once the mouse has stayed outside past the deadline.
    bool OnIdle(unsigned long time) override;
    // With a MenuPage the collection stays at (0, 0) and the window page moves.
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;

    // picture/text: either may be null (no such content). wrap: wrap width, -1 = one line.
    virtual CommonObjectCollection* AddContext(const char* buttonName, Picture* picture, int pictureX, int pictureY,
                                               const char* textStyle, const char* text, int textX, int textY,
                                               int rightMargin, bool enabled, int wrap);
    virtual CommonObjectCollection* AddContext(const char* buttonName, Picture* picture, int x, int y,
                                               int rightMargin, bool enabled);
    virtual CommonObjectCollection* AddContext(const char* buttonName, const char* textStyle, const char* text, int x,
                                               int y, int rightMargin, bool enabled, int wrap);
    // colour: CommonObjectText's packed form. No text without a font, no picture when null.
    virtual CommonObjectCollection* AddContext(OnButton* button, Picture* picture, int pictureX, int pictureY,
                                               Font* font, const char* text, long colour, int textX, int textY,
                                               int rightMargin, bool enabled, int wrap);
    // Appends a sub-menu line; returns the new sub-menu, closed, or null without a line picture.
    virtual CommonObjectContext* AddSubMenu(Picture* linePicture, int pictureX, int pictureY, Font* font,
                                            const char* text, long colour, int textX, int textY, Picture* arrow,
                                            int arrowRightMargin, int arrowY, bool useArrowY, int rightMargin,
                                            bool enabled, int wrap, CString helpText);
    virtual CommonObjectContext* AddSubMenu(const char* arrowName, const char* textStyle, const char* text, int x,
                                            int y, int rightMargin, CString helpText);
    // Rebuilds the line being clicked (in the open sub-menu when it holds it); null when none is.
    virtual CommonObjectCollection* ReplaceActiveLine(const char* buttonName, Picture* picture, int pictureX,
                                                      int pictureY, const char* textStyle, const char* text,
                                                      int textX, int textY, int rightMargin);
    virtual CommonObjectCollection* ReplaceActiveLine(const char* buttonName, const char* textStyle,
                                                      const char* text, int x, int y, int rightMargin);
    // The four CreateLine forms build a line as the matching AddContext does, without adding it.
    virtual CommonObjectCollection* CreateLine(const char* buttonName, Picture* picture, int pictureX, int pictureY,
                                               const char* textStyle, const char* text, int textX, int textY,
                                               int rightMargin, bool enabled, int wrap);
    virtual CommonObjectCollection* CreateLine(const char* buttonName, Picture* picture, int x, int y,
                                               int rightMargin, bool enabled);
    virtual CommonObjectCollection* CreateLine(const char* buttonName, const char* textStyle, const char* text, int x,
                                               int y, int rightMargin, bool enabled, int wrap);
    virtual CommonObjectCollection* CreateLine(OnButton* button, Picture* picture, int pictureX, int pictureY,
                                               Font* font, const char* text, long colour, int textX, int textY,
                                               int rightMargin, bool enabled, int wrap);
    // Appends the line (replace null), or rebuilds `replace` in place from it (the new line is
    // deleted); returns the line that stays in the menu. Null, deleting the line, without a
    // composed line row.
    virtual CommonObjectCollection* AddLine(CommonObjectCollection* line, CommonObjectCollection* replace);
    virtual CommonObjectCollection* FindFocusLine();
    virtual CommonObjectCollection* FindActiveLine();
    virtual CommonObjectCollection* FindRActiveLine();
    // Null after another separator and without a separator picture.
    virtual CommonObjectCollection* AddSeparator();
    virtual void SetSeparatorPic(CString left, CString middle, CString right);
    // Part 0, 1 or 2 (left, middle, right) of the separator row's picture names; empty otherwise.
    CString GetSeparatorPicName(int part) const;
    // Keeps an in-page menu inside its page's screen; a sub-menu flips to its parent's left side.
    virtual void AdjustToPageSize();
    // Composes the six row pictures, widening them all when a row needs more than MenuWidth.
    virtual void CalcPics();
    virtual CString GetContextString();
    // The string only: the notifier keeps its ID; sub-menus made later get the new string.
    virtual void SetContextString(const char* text);
    // x != 0: top-left corner at (x - 15, y); x == 0: back where it was before it was parked.
    virtual void Open(int x, int y);
    virtual void ChildOpened(CommonObjectContext* child);
    virtual void Close(bool notify);
    virtual void CloseChild(CommonObjectContext* child);
    virtual bool IsOpen();
    // The "nCSMI" sub-menu ID of the line holding that object; 0 when there is none.
    virtual long GetContextIDFromMaskID(long maskID);
    // Unlinks a sub-menu from this menu and clears its parent.
    virtual void ExportChildContext(CommonObjectContext* child);
    virtual CommonObjectContext* GetParentContext();
    virtual CommonObjectContext* GetSiblingContext();
    virtual CommonObjectContext* GetChildContext();
    virtual CommonObjectContext* GetActiveChildContext();
    virtual long GetActiveMaskID();

    // Fills a menu with lines when it opens.
    class Filler {
    public:
        virtual ~Filler() = default;
        virtual void Fill(CommonObjectContext* menu) = 0;
    };
    // Each time the menu opens, the lines the filler added the time before go, with their
    // sub-menus, and the filler fills it again; lines added otherwise stay. The menu owns it.
    void SetFiller(std::unique_ptr<Filler> filler);
    // The lines the filler appends while one of these lives are its own: the next opening
    // removes them. Lines that others add meanwhile (a host, from a function the filler calls)
    // stay.
    class FillerLines {
    public:
        explicit FillerLines(CommonObjectContext* menu) : m_menu(menu), m_alive(menu->m_lifeline) { ++menu->m_fillerAdds; }
        ~FillerLines()
        {
            if (m_alive.Alive())
                --m_menu->m_fillerAdds;
        }
        FillerLines(const FillerLines&) = delete;
        FillerLines& operator=(const FillerLines&) = delete;

    private:
        CommonObjectContext* m_menu;
        LifeWatch m_alive;
    };
    // Lines and separators; the caps are not counted.
    int GetLineCount() const { return m_lineCount; }
    // For callers that call out while they build the menu: the menu may go meanwhile.
    const Lifeline& GetLifeline() const { return m_lifeline; }

    bool IsWinWinMenu() const { return m_menuPage != nullptr; }
    void SetNotifyer(int id) { m_notifier = id; }
    int32_t GetNotifyer() const { return m_notifier; }
    Page* GetMenuPage() const { return m_menuPage; }
    int GetMenuWidth() const { return m_menuWidth; }
    // The unscaled height of a row's left picture; 0 while the row is not composed.
    int GetRowHeight(int row) const;
    PDibPicture* GetRowPicture(int row) const;
    uint32_t GetCloseDeadline() const { return m_closeDeadline; }
    void SetCloseDeadline(uint32_t deadline) { m_closeDeadline = deadline; }
    // The requested top-left corner (page coordinates, y upward).
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }

protected:
    bool OnChildMouseMoveIn(long child, int x, int y) override;
    bool OnChildMouseMoveOut(long child, int x, int y) override;

private:
    struct RowShare;

    // Builds the collection on the chosen page's event manager (the given one for an in-page menu).
    CommonObjectContext(const ContextMenuPageChoice& choice, CommonObjectEventManager* manager);

    enum Row { TopCap = 0, Line = 1, Pressed = 2, Highlight = 3, BottomCap = 4, Separator = 5 };

    // Where the menu stands: its collection's corner, or the position its window page was given.
    POINT Where();
    // Puts the top-left corner at (X, Y), parked while closed, and fits the menu in its page.
    void Reposition();
    // The nearest page that is not a menu page: where the row pictures are found.
    Page* PicturePage();
    // The sprite (else the button) that shows the rows keeps them until it goes.
    void ShareRows(OnButton* button);
    void Widen(int need);
    // False, and logged, while row 1 is not composed.
    bool HasLineRow(const char* operation);
    // Picture set 0 of a line made by CreateLine: a disabled line shows row 1 only and reacts to nothing.
    void SetLineBackground(CommonObjectButton* background, bool enabled);
    static void DisableLineButton(OnButton* button);
    CommonObjectCollection* BuildLine(CommonObjectButton* background, CommonObjectText* text, int textX, int textY,
                                      CommonObjectObject* picture, int pictureX, int pictureY, int rightMargin,
                                      bool widen);
    // Stacks the line right behind the bottom cap, stepping down by `step`.
    CommonObjectCollection* Append(CommonObjectCollection* line, int step);
    // The sub-menu line (background, content, arrow, mask), the sub-menu, and the line appended.
    CommonObjectContext* SubMenuLine(CommonObjectText* text, int textX, int textY, CommonObjectObject* picture,
                                     int pictureX, int pictureY, Picture* arrow, int arrowRightMargin, bool useArrowY,
                                     int arrowY, bool enabled, const CString& helpText);
    static CommonObjectContext* OwningContext(CommonObjectCollection* line);
    CommonObjectCollection* FindLine(bool (*matches)(CommonObjectButton*));
    // Puts back the help topic the open menu displaced.
    void RestoreHelp();
    // Takes out the lines the filler added (the lines added after them close up) and fills the
    // menu again. False when the menu was deleted meanwhile.
    bool Refill();
    void RemoveFilledLines();

    CString m_pictureNames[kRowCount * 3];
    PDibPicture* m_rowPictures[kRowCount] = {};
    int m_menuWidth = -1;
    int m_zOrder = 0;
    bool m_lastWasSeparator = false;
    int32_t m_notifier = 0;
    uint32_t m_closeDeadline = kNoDeadline;
    int32_t m_closeDelay = 0;
    CommonObjectContext* m_parentContext = nullptr;
    CommonObjectContext* m_childContext = nullptr;
    CommonObjectContext* m_siblingContext = nullptr;
    CommonObjectContext* m_activeChildContext = nullptr;
    int m_x = 0;
    int m_y = 0;
    CString m_contextString;
    CString m_helpText;
    CString m_savedHelp;
    int32_t m_activeMaskID = 0;
    bool m_isOpen = false;
    Page* m_menuPage = nullptr;

    // The row pictures stay until neither the menu nor any sprite (or button) that shows them is left.
    RowShare* m_share = nullptr;
    // A windowed menu's collection stays at (0, 0): the position its window page was given.
    POINT m_placed{0, 0};

    struct FilledLine {
        long id;
        int step;
    };
    std::unique_ptr<Filler> m_filler;
    std::vector<FilledLine> m_filled;
    bool m_filling = false;
    int m_fillerAdds = 0;
    int m_lineCount = 0;
    Lifeline m_lifeline;
};
