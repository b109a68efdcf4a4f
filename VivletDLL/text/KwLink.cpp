/*
 * Holds a link's target together with the options of the browser window it opens in. Setting a
 * size, a position, a bar or another window feature passes through MarkOptions, and the getters
 * for size, position and bars report stored values only while HasBrowserOptions agrees. Copying
 * and comparing whole links rest on the browser part's assignment and equality operators and on
 * the kind address from GetIDAdress.
 */
#include "text/KwLink.h"

#include <memory>

KwLink::KwLinkInNewBrowser::KwLinkInNewBrowser() = default;

// Copies field by field and always returns true. A new field has to be added here and in
// operator==, or copies lose it and IsEqual overlooks it.
bool KwLink::KwLinkInNewBrowser::operator=(const KwLinkInNewBrowser& other)
{
    m_newBrowser = other.m_newBrowser;
    m_browserName = other.m_browserName;
    m_hasOptions = other.m_hasOptions;
    m_width = other.m_width;
    m_height = other.m_height;
    m_useAsBorder = other.m_useAsBorder;
    m_noResizeAfterOpen = other.m_noResizeAfterOpen;
    m_posX = other.m_posX;
    m_posY = other.m_posY;
    m_resizable = other.m_resizable;
    m_scrollbars = other.m_scrollbars;
    m_menubar = other.m_menubar;
    m_toolbar = other.m_toolbar;
    m_addressbar = other.m_addressbar;
    m_statusbar = other.m_statusbar;
    m_dependent = other.m_dependent;
    return true;
}

bool KwLink::KwLinkInNewBrowser::operator==(const KwLinkInNewBrowser& o) const
{
    return m_newBrowser == o.m_newBrowser && m_browserName.Compare(o.m_browserName) == 0
        && m_hasOptions == o.m_hasOptions && m_width == o.m_width && m_height == o.m_height
        && m_useAsBorder == o.m_useAsBorder && m_noResizeAfterOpen == o.m_noResizeAfterOpen && m_posX == o.m_posX
        && m_posY == o.m_posY && m_resizable == o.m_resizable && m_scrollbars == o.m_scrollbars
        && m_menubar == o.m_menubar && m_toolbar == o.m_toolbar && m_addressbar == o.m_addressbar
        && m_statusbar == o.m_statusbar && m_dependent == o.m_dependent;
}

void KwLink::KwLinkInNewBrowser::SetNewBrowser(bool newBrowser)
{
    m_newBrowser = newBrowser;
    // Turning the new window off also discards its name and options, so turning it on again starts
    // from the cleared state.
    if (!newBrowser) {
        m_browserName.Empty();
        ClearBrowserOptions();
    }
}

void KwLink::KwLinkInNewBrowser::SetBrowserName(KwString name)
{
    m_browserName = name;
    m_newBrowser = true;
}

void KwLink::KwLinkInNewBrowser::ClearBrowserOptions()
{
    m_hasOptions = false;
    // -1 stands for not set, because 0 is a valid size and position.
    m_width = m_height = m_posX = m_posY = -1;
    m_useAsBorder = false;
    m_noResizeAfterOpen = true;
    m_resizable = m_scrollbars = m_menubar = m_toolbar = m_addressbar = m_statusbar = m_dependent = false;
}

void KwLink::KwLinkInNewBrowser::MarkOptions()
{
    m_newBrowser = true;
    m_hasOptions = true;
}

void KwLink::KwLinkInNewBrowser::SetBrowserSize(int width, int height, bool useAsBorder, bool noResizeAfterOpen)
{
    // Width and height count only as a pair: 800 and -1 store -1 for both. That case does not call
    // MarkOptions, but options marked earlier stay marked, and the two flags are stored either
    // way.
    if (width < 0 || height < 0) {
        m_width = m_height = -1;
    } else {
        m_width = width;
        m_height = height;
        MarkOptions();
    }
    m_useAsBorder = useAsBorder;
    m_noResizeAfterOpen = noResizeAfterOpen;
}

bool KwLink::KwLinkInNewBrowser::GetBrowserSize(int& width, int& height, bool& useAsBorder,
    bool& noResizeAfterOpen) const
{
    if (HasBrowserOptions() && m_width >= 0 && m_height >= 0) {
        width = m_width;
        height = m_height;
        useAsBorder = m_useAsBorder;
        noResizeAfterOpen = m_noResizeAfterOpen;
        return true;
    }
    // The outputs are filled on failure too, so callers need not initialise them.
    width = height = -1;
    useAsBorder = m_useAsBorder;
    noResizeAfterOpen = true;
    return false;
}

void KwLink::KwLinkInNewBrowser::SetBrowserPos(int x, int y)
{
    // One negative coordinate unsets both, without marking options or withdrawing an earlier mark.
    if (x < 0 || y < 0) {
        m_posX = m_posY = -1;
        return;
    }
    m_posX = x;
    m_posY = y;
    MarkOptions();
}

bool KwLink::KwLinkInNewBrowser::GetBrowserPos(int& x, int& y) const
{
    if (HasBrowserOptions() && m_posX >= 0 && m_posY >= 0) {
        x = m_posX;
        y = m_posY;
        return true;
    }
    x = y = -1;
    return false;
}

void KwLink::KwLinkInNewBrowser::SetResizable(bool value)
{
    m_resizable = value;
    MarkOptions();
}

void KwLink::KwLinkInNewBrowser::SetScrollbars(bool value)
{
    m_scrollbars = value;
    MarkOptions();
}

void KwLink::KwLinkInNewBrowser::SetDependent(bool value)
{
    m_dependent = value;
    MarkOptions();
}

void KwLink::KwLinkInNewBrowser::SetBars(bool* menubar, bool* toolbar, bool* addressbar, bool* statusbar)
{
    // A null pointer means leave that bar as it is. With four nulls nothing is set, so the new
    // window must not be switched on as a side effect.
    if (!menubar && !toolbar && !addressbar && !statusbar)
        return;
    MarkOptions();
    if (menubar)
        m_menubar = *menubar;
    if (toolbar)
        m_toolbar = *toolbar;
    if (addressbar)
        m_addressbar = *addressbar;
    if (statusbar)
        m_statusbar = *statusbar;
}

bool KwLink::KwLinkInNewBrowser::GetBars(bool& menubar, bool& toolbar, bool& addressbar, bool& statusbar) const
{
    bool on = HasBrowserOptions();
    menubar = on && m_menubar;
    toolbar = on && m_toolbar;
    addressbar = on && m_addressbar;
    statusbar = on && m_statusbar;
    return on;
}

KwLink* KwLink::Copy()
{
    // The unique_ptr frees the new link if SetLink throws. After release the caller owns it.
    auto copy = std::make_unique<KwLink>();
    copy->SetLink(this);
    return copy.release();
}

bool KwLink::IsEqual(KwLink* other)
{
    // No link object and a link without a target count as equal.
    if (!other)
        return HasNoLink();
    return GetIDAdress() == other->GetIDAdress() && m_link.Compare(other->GetLink()) == 0
        && m_browser == *other->GetBrowser();
}

void KwLink::SetLink(KwLink* other)
{
    if (!other)
        return;
    // Checked before anything is assigned, so a mismatch leaves this link unchanged.
    if (other->GetIDAdress() != GetIDAdress())
        throw KindMismatch {};
    m_link = other->GetLink();
    m_browser = *other->GetBrowser();
}

void* KwLink::GetIDAdress()
{
    // Only the address of this static matters, not its value: it is the same on every call and
    // differs from that of any other object.
    static const char kind = 0;
    return const_cast<char*>(&kind);
}

void AssignLinkCopy(KwLink*& slot, KwLink* value)
{
    // Copied before the delete, so value may be the link already in the slot, and a Copy that
    // throws leaves the slot intact. A null value empties the slot.
    KwLink* copy = value ? value->Copy() : nullptr;
    delete slot;
    slot = copy;
}
