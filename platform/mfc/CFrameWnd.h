// Windows as the application object knows them: its main window and, for a frame window, the
// accelerator table whose keys are tried before anything else sees them.
#pragma once

#include "mfc/CObject.h"

class CWnd : public CObject {
public:
    HWND m_hWnd = nullptr;
};

class CFrameWnd : public CWnd {
public:
    // The frame's own table; null when the frame has none.
    virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }

    HACCEL m_hAccelTable = nullptr;
};
