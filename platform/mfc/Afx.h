// The whole MFC layer in one include.
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CArray.h"
#include "mfc/CCriticalSection.h"
#include "mfc/CDynLinkLibrary.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "mfc/CList.h"
#include "mfc/CMap.h"
#include "mfc/CMemFile.h"
#include "mfc/CObject.h"
#include "mfc/CPoint.h"
#include "mfc/CString.h"
#include "mfc/CWinApp.h"
