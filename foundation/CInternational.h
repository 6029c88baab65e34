// CInternational: a text table keyed by string number that the program's text loader may
// consult instead of the string table: number (as decimal text) -> text identifier -> entry.
#pragma once

#include "platform/mfc/CArray.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"

#include <functional>

class CInternational {
public:
    struct MENU_ITEM {
        CString texts[4];
    };
    // Shows the message about an identifier without entry (caption "CInternational", OK button);
    // the window layer gives its message box.
    typedef std::function<void(const CString& caption, const CString& text)> MessageHook;

    explicit CInternational(MessageHook showMessage);
    virtual ~CInternational() = default;

    // The entry of the number's identifier, up to its last comma, trailing blanks and one pair
    // of enclosing double quotes removed; an empty text when the number or its identifier is
    // missing (the latter with a message).
    CString Lookup(UINT number);

    CString m_strFile;
    CString m_strLanguage;
    CArray<MENU_ITEM, MENU_ITEM> m_arrMenuItems;
    CString m_strSection;
    CMapStringToString m_mapUintToId; // "UINT_key" -> "ID_value"
    CMapStringToString m_mapIdToText; // "ID_key" -> "Text_value"
    CMapStringToString m_mapIdToMenu;
    CMapStringToString m_mapIdToDialog;
    int m_nFlags = 0;
    int m_nCount = 0;

private:
    MessageHook m_showMessage;
};
