// List of texts.
#pragma once

#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"

// Fixes CList to CString items and passes the block size through.
class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
