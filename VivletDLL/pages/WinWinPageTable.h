// The fixed table of pages that get a window of their own (dialogs, palettes, menus, tool
// windows): the frame insets of the window and three small attributes. Page creation looks a
// page up here to decide whether and how it gets its own animation window.
#pragma once

#include "win32/WinTypes.h"

#include <vector>

// Set the first time the table is filled; never cleared.
extern bool s_bWinWinPagesActive;

class WinWinPageTable {
public:
    struct Row {
        const char* name; // without the "Page" ending; compared without case
        int left, top, right, bottom;
        BYTE child;      // 1: a child window of the mother's window; 0: a popup
        int kind;        // 0 no frame, 1 one grey line, 2 two-line bevel
        BYTE secondFlag; // goes into byte 1 of window long 12
    };

    // Fills the table once per process; called by every page but the start-up and union pages.
    static void Fill();
    static bool IsFilled();
    // The row of the page (its name with the last four characters dropped, without case); null
    // for "StartUpScreenPage", "AutoUnion" and names without a row. Fills the table first.
    static const Row* Find(const char* pageName);
    // Writes every given out-argument of the page's row and returns true; false without a row.
    static bool Lookup(const char* pageName, int* left = nullptr, int* top = nullptr, int* right = nullptr,
                       int* bottom = nullptr, BYTE* child = nullptr, int* kind = nullptr,
                       BYTE* secondFlag = nullptr);
};
