// The whole MFC layer in one include.
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
