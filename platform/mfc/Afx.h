// The framework's data classes in one include.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFileException.h"
#include "platform/mfc/CArchiveException.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CStdioFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CTime.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CStringList.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CMapStringToString.h"
