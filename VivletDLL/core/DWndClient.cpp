/*
 * Ties a client to one DummyWindow made in its constructor, copies its handle once and deletes it
 * on destruction.
 */
#include "core/DWndClient.h"

#include "core/DummyWindow.h"

DWndClient::DWndClient() : m_window(new DummyWindow(this))
{
    m_hwnd = m_window->GetHwnd();
}

DWndClient::DWndClient(AniWindow* window) : m_window(new DummyWindow(this, window))
{
    m_hwnd = m_window->GetHwnd();
}

DWndClient::~DWndClient()
{
    delete m_window;
}

void DWndClient::FrameSizeChanged(int, int) { }

void DWndClient::WindowDestroyed() { }
