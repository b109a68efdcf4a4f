// The layer's Win32 interface in one include.
#pragma once

#include "win32/WinTypes.h"
#include "win32/LastError.h"
#include "win32/KernelObject.h"
#include "win32/Wait.h"
#include "win32/Event.h"
#include "win32/Mutex.h"
#include "win32/Thread.h"
#include "win32/Process.h"
#include "win32/FileMapping.h"
#include "win32/CodePage.h"
#include "win32/PathMapping.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/RuntimeFolder.h"
#include "win32/FileLock.h"
