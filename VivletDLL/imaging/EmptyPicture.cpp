/*
 * Keeps a picture's size and hot spot, and hit-tests by rectangle instead of by pixels.
 */
#include "imaging/EmptyPicture.h"

#include "win32/Input.h"

void EmptyPicture::Reinit(int width, int height, int hotX, int hotY)
{
    m_width = m_origWidth = width;
    m_height = m_origHeight = height;
    m_hotX = hotX;
    m_hotY = hotY;
}

bool EmptyPicture::ParametricResize(int width, int height)
{
    m_width = m_origWidth = width;
    m_height = m_origHeight = height;
    return true;
}

int EmptyPicture::IsPointWithinPixels(int x, int y, long, CRect2* clip)
{
    if (m_keepIn) {
        // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is
        // VK_RBUTTON.
        int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
        // Releasing the button clears the hold, and this same call falls through to the rectangle
        // test.
        m_keepIn = GetAsyncKeyState(button) != 0;
        if (m_keepIn)
            return 1;
    }
    return IsPointWithinRect(x, y, clip);
}
