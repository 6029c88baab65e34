/*
 * Turns a number into its text in two steps, number to id and id to entry, then strips the entry
 * down to the text. A number with no id gives an empty string silently; an id with no entry is
 * also reported.
 */
#include "foundation/CInternational.h"

#include "foundation/DebugTrace.h"

CInternational::CInternational(MessageHook showMessage)
    : m_mapUintToId(10), m_mapIdToText(10), m_mapIdToMenu(10), m_mapIdToDialog(10),
      m_showMessage(std::move(showMessage)) {}

CString CInternational::Lookup(UINT number) {
    CString key;
    key.Format("%d", static_cast<int>(number));
    CString id;
    if (!m_mapUintToId.Lookup(key, id))
        return CString();
    CString entry;
    if (!m_mapIdToText.Lookup(id, entry)) {
        CString message = "Not found Text_value for ID_key \"" + id + "\"";
        if (m_showMessage)
            m_showMessage("CInternational", message);
        else
            DbgWrite(DBG_ERROR, 0, "%s", message.GetString());
        return CString();
    }
    // Cutting at the last comma keeps commas inside the text: "Yes, all",3 gives Yes, all.
    int comma = entry.ReverseFind(',');
    if (comma < 0)
        return entry;
    CString text = entry.Left(comma);
    text.TrimRight();
    if (!text.IsEmpty() && text[0] == '"')
        text.Delete(0);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '"')
        text.Delete(text.GetLength() - 1);
    return text;
}
