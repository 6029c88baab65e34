/*
 * Holds what the cutter knows of one clip: DetectMedia replaces the file's measurements with a
 * detector's answer, the display methods turn the stored values into list text or a size pair, and
 * Serialize passes the stored ones through an archive by key.
 */
#include "app/tlxClip.h"

#include "app/KeyedFields.h"
#include "app/iMediaDetector.h"
#include "media/ReferenceTime.h"

#include "platform/mfc/CString.h"

CString FormatMediaTime(LONGLONG time) {
    return CString(ReferenceTime(time).Format());
}

bool tlxClip::DetectMedia(iMediaDetector& detector) {
    MediaDetails details;
    // A failed detection may leave the details partly filled, so they are reset and no measurement
    // of an earlier file survives in the clip.
    if (!detector.Detect(m_File.GetPath(), details))
        details = MediaDetails();
    m_szImage[0] = details.imageSize.cx;
    m_szImage[1] = details.imageSize.cy;
    m_dFrameRate = details.frameRate;
    m_nHasAudio = details.hasAudio ? 1 : 0;
    m_llMediaLength = details.length;
    return true;
}

CString tlxClip::GetDisplayText(int column) {
    // One text shared by every clip, as the list asks for any other column.
    static CString s_last;
    switch (column) {
    case 0:
        s_last.Format("%s #%d", m_File.FileName ? m_File.FileName : "", m_nSourceIndex);
        break;
    case 1:
        s_last = FormatMediaTime(m_MediaTimes[0]);
        break;
    case 2:
        s_last = FormatMediaTime(m_MediaTimes[1]);
        break;
    default:
        break;
    }
    return s_last;
}

BOOL tlxClip::GetProperty(PropertyValue* out, int) {
    if (!out)
        return FALSE;
    out->type = PropertyValue::WidthHeight;
    // The caller gets a pointer to the clip's own array, so it is valid only while the clip
    // exists.
    out->value = m_szImage;
    return TRUE;
}

void tlxClip::Serialize(iArchive* archive) {
    archive->SerializeChild("FileName", &m_File);
    KeyedFields(archive, "ImageSize", m_szImage[0], m_szImage[1]);
    KeyedFields(archive, "FPS", m_dFrameRate);
    KeyedFields(archive, "MediaTimes", m_MediaTimes[0], m_MediaTimes[1]);
    KeyedFields(archive, "SourceIndex", m_nSourceIndex);
}
