// The process's table of named kernel objects: one namespace for all kinds, as on Windows, per
// VIVLET_HOME. A name that is open in the process gives the same object again.
#pragma once

#include "win32/KernelObject.h"
#include "win32/LastError.h"

#include <functional>
#include <memory>
#include <string>

namespace ProcessNamedObjects {

// The object open under name, or null. Takes the table's lock only for the look-up.
std::shared_ptr<KernelObject> Find(const std::string& name);
// Enters object under name unless another object holds it by then; returns the entered one.
std::shared_ptr<KernelObject> Enter(const std::string& name, std::shared_ptr<KernelObject> object);

// Create-or-open as the Create functions do: an existing object of the same kind gives a new
// handle and ERROR_ALREADY_EXISTS, one of another kind gives ERROR_INVALID_HANDLE.
// make() returns null (with the last error set) when the object cannot be made.
template <class T>
HANDLE CreateOrOpen(const std::string& name, const std::function<std::shared_ptr<T>()>& make)
{
    std::shared_ptr<KernelObject> object = Find(name);
    bool existed = object != nullptr;
    if (!object) {
        std::shared_ptr<T> made = make();
        if (!made)
            return nullptr;
        object = Enter(name, made);
        existed = object != made;
    }
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE handle = AddHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace ProcessNamedObjects
