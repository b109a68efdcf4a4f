/*
 * Passes text and style straight to the system message box.
 */
#include "core/BfxMessageBox.h"

#include "win32/Input.h"
#include "win32/MessageBox.h"

int BfxMessageBox(const char* text, unsigned int style, unsigned int)
{
    return MessageBoxA(GetActiveWindow(), text, "Alert", style);
}
