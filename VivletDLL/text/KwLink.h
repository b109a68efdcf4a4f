// A hyperlink target that formatted text carries: the target text and whether, and in which
// window, it opens a new browser. Embedding programs derive their own link kinds; each kind
// names itself by the address GetIDAdress returns.
#pragma once

#include "core/KwString.h"

#include <list>

class KwLink {
public:
    class KwLinkInNewBrowser {
    public:
        KwLinkInNewBrowser();
        bool operator=(const KwLinkInNewBrowser& other);
        bool operator==(const KwLinkInNewBrowser& other) const;

        // False also forgets the name and the options.
        void SetNewBrowser(bool newBrowser);
        bool OpensNewBrowser() const { return m_newBrowser; }
        void SetBrowserName(KwString name);
        KwString GetBrowserName() const { return m_browserName; }
        bool HasBrowserOptions() const { return m_hasOptions && m_newBrowser; }
        void ClearBrowserOptions();
        // The options count only while a new browser with options is asked for; the getters
        // answer the unset values otherwise.
        void SetBrowserSize(int width, int height, bool useAsBorder, bool noResizeAfterOpen);
        bool GetBrowserSize(int& width, int& height, bool& useAsBorder, bool& noResizeAfterOpen) const;
        void SetBrowserPos(int x, int y);
        bool GetBrowserPos(int& x, int& y) const;
        void SetResizable(bool value);
        void SetScrollbars(bool value);
        void SetDependent(bool value);
        bool IsResizable() const { return m_resizable && HasBrowserOptions(); }
        bool HasScrollbars() const { return m_scrollbars && HasBrowserOptions(); }
        bool IsDependent() const { return m_dependent && HasBrowserOptions(); }
        // Null pointers leave their flag; four nulls change nothing.
        void SetBars(bool* menubar, bool* toolbar, bool* addressbar, bool* statusbar);
        bool GetBars(bool& menubar, bool& toolbar, bool& addressbar, bool& statusbar) const;

    private:
        void MarkOptions();

        bool m_newBrowser = false;
        KwString m_browserName;
        bool m_hasOptions = false;
        int m_width = -1;
        int m_height = -1;
        bool m_useAsBorder = false;
        bool m_noResizeAfterOpen = true;
        int m_posX = -1;
        int m_posY = -1;
        bool m_resizable = false;
        bool m_scrollbars = false;
        bool m_menubar = false;
        bool m_toolbar = false;
        bool m_addressbar = false;
        bool m_statusbar = false;
        bool m_dependent = false;
    };

    // Thrown by SetLink when the other link is of another kind.
    struct KindMismatch {
    };

    KwLink() = default;
    virtual ~KwLink() = default;
    KwLink(const KwLink&) = delete;
    KwLink& operator=(const KwLink&) = delete;

    // A new link of this kind that the caller owns.
    virtual KwLink* Copy();
    // Null is equal to a link that leads nowhere.
    virtual bool IsEqual(KwLink* other);
    virtual bool HasNoLink() { return m_link.IsEmpty(); }
    virtual void SetLink(KwString link) { m_link = link; }
    // Copies target and browser from a link of the same kind; null changes nothing.
    virtual void SetLink(KwLink* other);
    virtual KwString GetLink() { return m_link; }
    virtual KwLinkInNewBrowser* GetBrowser() { return &m_browser; }
    virtual void* GetIDAdress();

private:
    KwString m_link;
    KwLinkInNewBrowser m_browser;
};

// Puts a copy of value (or null) in an owning slot. The copy is made first: a copy that throws
// leaves the slot holding its old link, so its owner frees that once.
void AssignLinkCopy(KwLink*& slot, KwLink* value);

// An ordered list of links that belongs to its caller.
using KwLinkList = std::list<KwLink*>;
