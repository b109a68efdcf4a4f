// OLE drag and drop inside the process: windows registered as drop targets, external locks,
// and the modal drag loop. Drops from other programs arrive through the display (DesktopDrop).
#pragma once

#include "com/DataObject.h"

// The table holds a reference of the target until RevokeDragDrop or the window's destruction.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Locking adds a reference that the matching unlock releases.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);

// The modal drag loop. The pointer, buttons and keys are recorded by a capture window; the
// target under the pointer is told DragEnter, DragOver (at every change and at least every
// 50 ms while the pointer rests), DragLeave and Drop from this loop only. Returns
// DRAGDROP_S_DROP or DRAGDROP_S_CANCEL with the effect of the drop; E_INVALIDARG without data,
// source or effect; E_UNEXPECTED when a drag already runs on the thread.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

// The target registered for the window or its nearest ancestor; a reference is added. Null
// when there is none.
IDropTarget* FindDropTarget(HWND hwnd, HWND* registered = nullptr);
