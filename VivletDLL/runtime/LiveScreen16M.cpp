/*
 * Keeps a 24-bit picture and loads the sprite sets for it. Activate and UnparkBaseObjects both
 * rely on CreatePicture, which makes a picture only where there is none, so one taken over from a
 * previous screen is kept. A new size therefore needs the old picture deleted first, as SetSize
 * does.
 */
#include "runtime/LiveScreen16M.h"

#include "runtime/BaseObject.h"
#include "runtime/WaveMixer.h"

#include "imaging/WinGPicture16M.h"
#include "imaging/WinGPicture16Mon256.h"
#include "pages/Page.h"
#include "win32/Gdi.h"

LiveScreen16M::LiveScreen16M(Project* project, int width, int height, Page* page)
    : LiveScreen(project, width, height, page)
{
}

LiveScreen16M::~LiveScreen16M()
{
    for (POSITION pos = m_baseObjects.GetHeadPosition(); pos;)
        static_cast<BaseObject*>(m_baseObjects.GetNext(pos))->Unload();
    // A derived screen that is its own picture sets m_picture to null before this destructor runs,
    // so nothing is deleted twice.
    delete m_picture;
    m_picture = nullptr;
}

void LiveScreen16M::CreatePicture()
{
    if (!m_picture) {
        HDC dc = GetDC(nullptr);
        int bits = GetDeviceCaps(dc, BITSPIXEL);
        ReleaseDC(nullptr, dc);
        bool winWin = m_page && m_page->IsWinWinPage();
        if (bits == 8)
            m_picture = new WinGPicture16Mon256(m_width, m_height, winWin);
        else
            m_picture = new WinGPicture16M(m_width, m_height, winWin);
    }
    m_picture->SetChanged();
}

int LiveScreen16M::Activate(CObList* baseObjects, const char* dataName, SoundServer* server)
{
    CreatePicture();
    LoadStrategyScope loading;
    LiveScreen::Activate(baseObjects, dataName, server);
    for (POSITION pos = m_baseObjects.GetHeadPosition(); pos;) {
        auto* object = static_cast<BaseObject*>(m_baseObjects.GetNext(pos));
        object->Load(m_project);
        if (server)
            object->RegisterSounds(server);
    }
    return 0;
}

void LiveScreen16M::UnparkBaseObjects(SoundServer* server, LiveScreen* previous)
{
    // A previous screen of another depth parks its sprite sets before this screen takes up its
    // own.
    if (previous && previous->GetBitsPerPixel() != GetBitsPerPixel())
        previous->ParkBaseObjects(server);
    LiveScreen::UnparkBaseObjects(server, previous);
    if (previous) {
        if (previous->GetBitsPerPixel() == GetBitsPerPixel() && previous->GetSizeX() == m_width
            && previous->GetSizeY() == m_height)
            TakeOverPicture(previous);
        else
            previous->FreePicture();
    }
    // Fills the gap when no picture was taken over, for example after a 640 by 480 screen gives
    // way to one of 800 by 600.
    CreatePicture();
}

void LiveScreen16M::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    delete m_picture;
    m_picture = nullptr;
    m_width = width;
    m_height = height;
    CreatePicture();
}
