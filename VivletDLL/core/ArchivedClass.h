// The class macros of the engine's archived classes. They declare and implement what
// DECLARE_SERIAL and IMPLEMENT_SERIAL do, except the plain `ar >> pointer`: that read makes no
// claim, so a back reference would give an object a second owner that nothing checks, and both
// would delete it. Here that operator is deleted, and every object field is read through
// ArchiveOwnership (ReadOwned by its owner, ReadReference otherwise, SimpString::ReadSource for a
// text source; ReadRoot for the first object of an archive): a record that reads one plainly does
// not compile.
#pragma once

#include "mfc/CObject.h"

class CArchive;

#define DECLARE_ARCHIVED(class_name)                                                               \
    DECLARE_DYNCREATE(class_name)                                                                  \
    static const CRuntimeClass* ArchivedClass() { return RUNTIME_CLASS(class_name); }              \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb) = delete;

#define IMPLEMENT_ARCHIVED(class_name, base_class_name, wSchema)                                   \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)
