/*
 * Builds the cut list and works out what a render needs from it. The clip being prepared takes its
 * stretch from the opened medium and its marks, and AddClip copies it to the end of m_Clips, while
 * AddFromPlaylist appends selected files there directly. LayOutClips and the output-size methods
 * derive positions and picture sizes from that list, the profile and the settings. Serialize moves
 * all of this to and from an archive, and SaveProject and OpenProject wrap it in a file.
 */
#include "app/tlxTimeline.h"

#include "app/KeyedFields.h"
#include "app/tlxOptions.h"
#include "convert/OutputFormats.h"
#include "foundation/ItemFile.h"

#include "platform/mfc/CArchiveException.h"

#include <cmath>

// Both points are overwritten, so marks made on the previous medium do not carry over to the new
// one.
void tlxTimeline::OnMediumOpened(LONGLONG duration) {
    m_CurrentClip.InPoint() = 0;
    m_CurrentClip.OutPoint() = duration;
}

bool tlxTimeline::CanAddClip(int playbackState) const {
    return playbackState == 2 && m_CurrentClip.m_MediaTimes[1] > m_CurrentClip.m_MediaTimes[0];
}

// The clip is counted and announced while still blank; callers fill it through the returned
// reference afterwards.
tlxClip& tlxTimeline::AppendClip() {
    tlxClip& clip = m_Clips.NewAssoc()->value;
    m_Clips.NotifyCount();
    return clip;
}

int tlxTimeline::CountClips(LPCSTR path) {
    int count = 1;
    for (auto* node = m_Clips.GetHead(); node; node = node->pNext)
        if (node->value.m_File == path)
            ++count;
    return count;
}

void tlxTimeline::AddClip(LPCSTR currentFile) {
    m_CurrentClip.m_File = currentFile;
    m_CurrentClip.DetectMedia(m_detector);
    // Counted before AppendClip, or the clip would count itself: with two clips of the file
    // listed, this one becomes number 3.
    m_CurrentClip.m_nSourceIndex = CountClips(m_CurrentClip.m_File.GetPath());
    AppendClip().CopyFrom(&m_CurrentClip);
}

void tlxTimeline::AddFromPlaylist(tlxPlaylist& playlist) {
    std::vector<CString> files;
    for (int i = 0; i < playlist.GetCount(); ++i)
        if (playlist.IsSelected(i))
            files.push_back(playlist.GetAt(i).m_File.GetPath());
    // A file selected twice gets numbers 1 and 2, because its first clip is already listed when
    // the second is counted.
    for (const CString& file : files) {
        // Numbered before it joins the list, so the first clip of a file is #1.
        const int index = CountClips(file);
        tlxClip& clip = AppendClip();
        clip.m_File = static_cast<LPCSTR>(file);
        clip.DetectMedia(m_detector);
        clip.m_nSourceIndex = index;
        // Must follow DetectMedia, which supplies the length.
        clip.OutPoint() = clip.m_llMediaLength;
    }
}

void tlxTimeline::ResetTimelineSettings() {
    m_strName = "Timeline";
    m_dFrameRate = 25.0;
    m_szImg[0] = 352;
    m_szImg[1] = 288;
    m_bAutoSize = 1;
}

std::vector<tlxTimeline::Placement> tlxTimeline::LayOutClips() {
    std::vector<Placement> out;
    LONGLONG end = 0;
    for (auto* node = m_Clips.GetHead(); node; node = node->pNext) {
        const tlxClip& clip = node->value;
        Placement p;
        p.file = clip.m_File.GetPath();
        p.mediaStart = clip.m_MediaTimes[0];
        p.mediaStop = clip.m_MediaTimes[1];
        p.start = end;
        // Clips marked 0 to 50 and 100 to 130 land at 0 to 50 and 50 to 80.
        p.stop = end + (p.mediaStop - p.mediaStart);
        end = p.stop;
        out.push_back(p);
    }
    return out;
}

void tlxTimeline::SetTargetFor(LPCSTR file) {
    const xFilePath opened(file);
    const CString extension = m_Profile.GetFileExtension(true);
    CString name = opened.FileName;
    // A source that already has the output's extension does not get it twice (Cut-p2.mpg).
    if (!extension.IsEmpty() && name.GetLength() > extension.GetLength() &&
        name.Right(extension.GetLength()).CompareNoCase(extension) == 0)
        name = name.Left(name.GetLength() - extension.GetLength());
    const xFilePath target = GetOptions().m_MovieDir.Combine(CString("Cut-") + name);
    const CString path = CString(target.GetPath()) + extension;
    m_Target = static_cast<LPCSTR>(path);
}

SIZE tlxTimeline::MpegOutputSize() const {
    int32_t width = 0, height = 0;
    m_Profile.GetFrameSize(width, height);
    // Replaces the width only: a 480 x 576 frame with a cutterWidth of 704 gives 704 x 576.
    if (const int32_t cutterWidth = m_Profile.Output().picture.cutterWidth; cutterWidth != 0)
        width = cutterWidth;
    return SIZE{width, height};
}

SIZE tlxTimeline::AviOutputSize() {
    // Clips whose picture size nobody measured give no size: the image size setting holds then.
    const SIZE largest = m_bAutoSize ? LargestClipSize() : SIZE{0, 0};
    // Both sides must be known, otherwise both come from the setting, so a measured width is not
    // paired with a configured height.
    return largest.cx > 0 && largest.cy > 0 ? largest : SIZE{m_szImg[0], m_szImg[1]};
}

SIZE tlxTimeline::LargestClipSize() {
    int32_t size[2] = {0, 0};
    PropertyValue accumulator;
    accumulator.type = PropertyValue::WidthHeight;
    accumulator.value = size;
    // The result is left in size, which the accumulator points to. Clips of 352 x 576 and 704 x
    // 288 give 704 x 576, a size neither of them has.
    m_Clips.dispGetPropertyBig(&accumulator, 0, 0, 0);
    return SIZE{size[0], size[1]};
}

namespace {

// Times that are non-negative and in order also keep out minus in from overflowing; isfinite turns
// away NaN and infinite rates.
bool PlausibleClip(const tlxClip& clip) {
    return clip.m_MediaTimes[0] >= 0 && clip.m_MediaTimes[1] >= clip.m_MediaTimes[0] && clip.m_szImage[0] >= 0 &&
           clip.m_szImage[1] >= 0 && std::isfinite(clip.m_dFrameRate) && clip.m_dFrameRate >= 0;
}

} // namespace

void tlxTimeline::Serialize(iArchive* archive) {
    if (archive->IsStoring()) {
        archive->SetString("name", m_strName);
    } else if (archive->GetDataPtr("name")) {
        archive->GetString("name", m_strName);
    }
    KeyedFields(archive, "szImg", m_szImg[0], m_szImg[1]);
    KeyedFields(archive, "autoSize", m_bAutoSize);
    KeyedFields(archive, "fps", m_dFrameRate);
    KeyedFields(archive, "maxFps", m_bMaxFps);
    KeyedFields(archive, "smartCompress", m_bSmartCompress);
    archive->SerializeChild("target", &m_Target);
    archive->SerializeChild("profile", &m_Profile);
    archive->SerializeChild("clips", &m_Clips);
    if (archive->IsStoring())
        return;
    // The clips must also fit one after the other on a timeline of 64-bit times.
    LONGLONG total = 0;
    // PlausibleClip is tested first, so the running total only takes in lengths of clips that
    // passed it.
    for (auto* node = m_Clips.GetHead(); node; node = node->pNext)
        if (!PlausibleClip(node->value) || __builtin_add_overflow(total, node->value.GetLength(), &total))
            AfxThrowArchiveException(CArchiveException::badIndex);
}

bool tlxTimeline::SaveProject(LPCSTR path) {
    return SaveItemFile(this, path, "TXEP") != FALSE;
}

bool tlxTimeline::OpenProject(LPCSTR path) {
    return OpenItemFile(this, path, "TXEP") != FALSE;
}
