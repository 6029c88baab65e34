// The framework's window classes in one include, with its data classes.
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/mfc/wnd/CDC.h"
#include "platform/mfc/wnd/CDataExchange.h"
#include "platform/mfc/wnd/CDialog.h"
#include "platform/mfc/wnd/CGdiObject.h"
#include "platform/mfc/wnd/CMemDC.h"
#include "platform/mfc/wnd/CMenu.h"
#include "platform/mfc/wnd/CRect.h"
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/mfc/wnd/Controls.h"
#include "platform/mfc/wnd/MessageMap.h"
