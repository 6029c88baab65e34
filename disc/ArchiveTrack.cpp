/*
 * Implements one title of the disc's track list: its files, its edit options, the texts and icons
 * of its list row, and its thumbnail. The thumbnail is grabbed on first demand through the track's
 * services and kept until an edit or an assignment replaces it. Copying duplicates the picture, so
 * tracks never share one. Saving to a project archive writes the paths, title and flag first and
 * the options after them, and loading reads the same order.
 */
#include "disc/ArchiveTrack.h"

#include "disc/ArchiveMedia.h"

#include <algorithm>
#include <cstring>

namespace {
CString nameOf(const xFilePath& path) {
    CString text = path.GetPath();
    // ReverseFind gives -1 for a missing separator, so the larger result is the last separator of
    // either kind: "C:\a/b.mpg" gives 2 and 4, and the name is "b.mpg".
    const int cut = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
    return cut >= 0 ? text.Mid(cut + 1) : text;
}
// "hh:mm:ss" of a length in 100-ns units, as the conversion list shows lengths.
CString lengthText(int64_t length) {
    // Fractions of a second are dropped: 36,610,000,000 units are 3661 seconds, shown as
    // "01:01:01". Hours are not wrapped into days.
    const int64_t seconds = length / 10000000;
    CString text;
    text.Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}
} // namespace

TrackEditOptions& TrackEditOptions::operator=(const TrackEditOptions& other) {
    // Without this check, assigning an object to itself would clear its two pointers below.
    if (this == &other)
        return *this;
    thumbTime = other.thumbTime;
    startPos = other.startPos;
    stopPos = other.stopPos;
    title = other.title;
    file = other.file;
    thumbFilename = other.thumbFilename;
    useBitmap = other.useBitmap;
    // The pointers are not taken over: a copy starts without them, so GetThumbnail of a copied
    // track turns to the track's own picture.
    thumbnail = nullptr;
    dvdSource = nullptr;
    chapters = other.chapters;
    return *this;
}

void TrackEditOptions::Serialize(iArchive* archive) {
    if (archive->IsStoring()) {
        archive->SetData("thumbTime", &thumbTime, 8);
        archive->SetData("startPos", &startPos, 8);
        archive->SetData("stopPos", &stopPos, 8);
        archive->SetString("title", title);
        archive->SetString("file", file);
        archive->SetString("thumbFilename", thumbFilename);
        const BYTE flag = useBitmap ? 1 : 0;
        archive->SetData("useBitmap", &flag, 1);
        if (thumbnail)
            thumbnail->Serialize(archive); // numbers 0 and 1 of the same archive
    } else {
        archive->GetData("thumbTime", &thumbTime, 8);
        archive->GetData("startPos", &startPos, 8);
        archive->GetData("stopPos", &stopPos, 8);
        archive->GetString("title", title);
        archive->GetString("file", file);
        archive->GetString("thumbFilename", thumbFilename);
        // Starts from the present value, so a read that leaves the byte alone keeps the setting.
        BYTE flag = useBitmap ? 1 : 0;
        archive->GetData("useBitmap", &flag, 1);
        useBitmap = flag != 0;
        // Loading fills a thumbnail object that is already attached; it does not make one.
        if (thumbnail)
            thumbnail->Serialize(archive);
    }
}

void TrackEditOptions::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << title << file << thumbFilename;
        ar.WriteCount(chapters.size());
        for (int64_t mark : chapters) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i)
                bytes[i] = uint8_t(uint64_t(mark) >> (8 * i));
            ar.Write(bytes, 8);
        }
    } else {
        ar >> title >> file >> thumbFilename;
        const DWORD_PTR count = ar.ReadCount();
        // Marks gather in a local list, so a short read throws with the old chapters still in
        // place. The list grows as bytes arrive and reserves nothing from the stored count, which
        // may be wrong in a damaged file.
        std::vector<int64_t> marks;
        for (DWORD_PTR k = 0; k < count; ++k) {
            uint8_t bytes[8];
            if (ar.Read(bytes, 8) != 8)
                AfxThrowArchiveException(CArchiveException::endOfFile);
            uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v |= uint64_t(bytes[i]) << (8 * i);
            marks.push_back(int64_t(v));
        }
        chapters = std::move(marks);
    }
}

tlxArchiveTrack& tlxArchiveTrack::operator=(const tlxArchiveTrack& other) {
    // Needed because the reset of m_thumb below would destroy the source's picture too.
    if (this == &other)
        return *this;
    m_mainPath = other.m_mainPath;
    m_audioPath = other.m_audioPath;
    m_avFlag = other.m_avFlag;
    m_title = other.m_title;
    m_length = other.m_length;
    m_options = other.m_options;
    m_services = other.m_services;
    // A chosen thumbnail goes with the track (the list copies its elements when it reorders them).
    m_thumb.reset();
    m_thumbTried = other.m_thumbTried;
    if (other.m_thumb && other.m_thumb->Bits()) {
        const BITMAPINFOHEADER& header = other.m_thumb->Header();
        auto copy = std::make_unique<xDib>();
        if (copy->Create(header.biWidth, header.biHeight, header.biBitCount, other.m_thumb->Bits()))
            m_thumb = std::move(copy);
    }
    // A source whose grab failed has no picture to pass on; clearing the mark lets the copy try
    // its own grab.
    if (!m_thumb)
        m_thumbTried = false;
    return *this;
}

CString tlxArchiveTrack::GetDisplayText(int column) {
    switch (column) {
    case 0:
        // The flag decides which of the first two columns names the main file; the other shows
        // "-". GetImageIndex follows the same split, so the icon stands beside the name.
        return m_avFlag ? nameOf(m_mainPath) : CString("-");
    case 1:
        return m_avFlag ? CString("-") : nameOf(m_mainPath);
    case 2:
        return m_audioPath.IsEmpty() ? CString("-") : nameOf(m_audioPath);
    case 3:
        return m_title;
    case 4:
        // An unknown length of 0 leaves the cell blank instead of showing "00:00:00".
        return m_length > 0 ? lengthText(m_length) : CString();
    default:
        return CString();
    }
}

int tlxArchiveTrack::GetImageIndex(int column) {
    switch (column) {
    case 0:
        return m_avFlag ? m_mainPath.GetIconIndex() : -1;
    case 1:
        return m_avFlag ? -1 : m_mainPath.GetIconIndex();
    case 2:
        return m_audioPath.GetIconIndex();
    default:
        return -1;
    }
}

void tlxArchiveTrack::Activate(int) {
    if (!m_services)
        return;
    // The dialog works on copies, so an edit that answers false leaves the track as it was.
    CString title = m_title;
    int64_t thumbTime = m_options.thumbTime;
    auto taken = std::make_unique<xDib>();
    if (m_services->editTrack(m_mainPath.GetPath(), title, thumbTime, *taken)) {
        m_title = title;
        if (taken->Bits()) {
            // The picture the user chose is the thumbnail from now on; no grab replaces it.
            m_thumb = std::move(taken);
            m_thumbTried = true;
        } else if (thumbTime != m_options.thumbTime) {
            // A new time without a picture makes the old thumbnail stale; dropping it and the mark
            // makes the next GetThumbnail grab at the new time.
            m_thumb.reset();
            m_thumbTried = false;
        }
        // Stored after the comparison above, which needs the old time.
        m_options.thumbTime = thumbTime;
    }
}

void tlxArchiveTrack::Serialize(CArchive& ar) {
    m_mainPath.Serialize(ar);
    m_audioPath.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_title;
        const BYTE flag = m_avFlag ? 1 : 0;
        ar.Write(&flag, 1);
    } else {
        ar >> m_title;
        BYTE flag = 1;
        if (ar.Read(&flag, 1) != 1)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_avFlag = flag != 0;
    }
    // The options follow the flag with no marker between them, so a change of order or width here
    // makes saved projects unreadable.
    m_options.Serialize(ar);
}

xDib* tlxArchiveTrack::GetThumbnail() {
    // A thumbnail attached to the options wins over the track's own and prevents a grab.
    if (m_options.thumbnail)
        return m_options.thumbnail;
    if (!m_thumbTried && m_services) {
        // Set before the grab, so a file that yields no picture is not opened again at each call.
        m_thumbTried = true;
        auto picture = std::make_unique<xDib>();
        if (m_services->grabThumbnail(m_mainPath.GetPath(), m_options.thumbTime, *picture) && picture->Bits())
            m_thumb = std::move(picture);
    }
    // The track keeps ownership; the pointer is good only until Activate or an assignment replaces
    // the picture. Null means there is none.
    return m_thumb.get();
}

CString tlxArchiveTrack::GetFile(int index) {
    if (index == 0)
        return m_mainPath.GetPath();
    if (index == 1)
        return m_audioPath.GetPath();
    return CString();
}

int tlxArchiveTrack::GetStreamType(int index) {
    switch (index) {
    case -1:
        return m_avFlag ? STREAMS_MULTIPLEXED : 1;
    case 0:
        return 1; // MPEG video elementary stream
    case 1: {
        bool audioOnly = false;
        // The sound file is classified anew at each call; a code other than the two tested below
        // counts as 1.
        const int code = ClassifyArchiveFile(m_audioPath.GetPath(), audioOnly);
        return code == 0x4002 ? 3 : code == 0x2002 ? 2 : 1; // AC-3, LPCM, MPEG audio
    }
    default:
        return 0;
    }
}
