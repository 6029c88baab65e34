/*
 * Holds the data behind a DVD source: saves and restores it, copies it, and derives names and
 * files from it. It is stored in two forms, by key through iArchive and by position through
 * CArchive; small helpers ask the archive whether it is storing, so one list of fields serves both
 * directions. On loading, the counts are checked before the lists are filled, and so is the short
 * name. WriteListFile passes the source's file paths on as a text file.
 */
#include "dvd/DVDSource.h"

#include "foundation/xFilePath.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/UserPaths.h"

#include <filesystem>
#include <string>

namespace {

// The most audio tracks or files a stored source may list: more is a damaged file.
constexpr int32_t kMostListed = 4096;

// Numbers in the keyed form: 4 bytes, little-endian.
void PutInt(iArchive* a, LPCSTR key, int32_t v) {
    // The bytes are taken out by shifting, so the machine's own order does not matter: 258 becomes
    // 02 01 00 00 and -1 becomes FF FF FF FF.
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    a->SetData(key, bytes, 4);
}
int32_t GetInt(iArchive* a, LPCSTR key) {
    // Starts at zero, so bytes that GetData does not fill read as 0.
    uint8_t bytes[4] = {};
    a->GetData(key, bytes, 4);
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}
void PutByte(iArchive* a, LPCSTR key, bool v) {
    const uint8_t b = v ? 1 : 0;
    a->SetData(key, &b, 1);
}
bool GetByte(iArchive* a, LPCSTR key) {
    uint8_t b = 0;
    a->GetData(key, &b, 1);
    return b != 0;
}
// Text, Int and Flag each serve both directions, so a Serialize names a field and its key once and
// the archive's mode decides whether it is written or read.
void Text(iArchive* a, LPCSTR key, CString& text) {
    if (a->IsStoring())
        a->SetString(key, text);
    else
        a->GetString(key, text);
}
void Int(iArchive* a, LPCSTR key, int32_t& v) {
    if (a->IsStoring())
        PutInt(a, key, v);
    else
        v = GetInt(a, key);
}
void Flag(iArchive* a, LPCSTR key, bool& v) {
    if (a->IsStoring())
        PutByte(a, key, v);
    else
        v = GetByte(a, key);
}

// Framework-archive fields.
void Stream(CArchive& ar, bool& v) {
    if (ar.IsStoring()) {
        ar << BYTE(v ? 1 : 0);
    } else {
        BYTE b = 0;
        ar >> b;
        v = b != 0;
    }
}
void Stream(CArchive& ar, int32_t& v) {
    if (ar.IsStoring())
        ar << int(v);
    else {
        int x = 0;
        ar >> x;
        v = x;
    }
}
void Stream(CArchive& ar, CString& s) {
    if (ar.IsStoring())
        ar << s;
    else
        ar >> s;
}

// A folder with its separator: paths here use '/'; a folder ending in either separator keeps it.
CString WithSeparator(const CString& folder) {
    CString path = folder;
    // "/video" becomes "/video/", while "/video/" stays as it is; an empty folder becomes "/".
    const int n = path.GetLength();
    if (n == 0 || (path[n - 1] != '\\' && path[n - 1] != '/'))
        path += "/";
    return path;
}

} // namespace

void CDVDAudioSource::Serialize(iArchive* a) {
    Int(a, "streamindex", streamindex);
    Int(a, "substreamid", substreamid);
    Int(a, "type", type);
    Text(a, "displayname", displayname);
}

void CDVDAudioSource::Serialize(CArchive& ar) {
    // No keys here: the order is the format, and reading must meet the fields in the order they
    // were written.
    Stream(ar, streamindex);
    Stream(ar, substreamid);
    Stream(ar, type);
    Stream(ar, displayname);
}

// Copies member by member, so a new member must be added here too. The audio tracks are shared
// pointers: afterwards both sources refer to the same track objects.
CDVDSource& CDVDSource::operator=(const CDVDSource& o) {
    // Without this, RemoveAll would empty the very list that is copied from.
    if (this == &o)
        return *this;
    isDVDSource = o.isDVDSource;
    pgc = o.pgc;
    title = o.title;
    displayname = o.displayname;
    targetfolder = o.targetfolder;
    shortname = o.shortname;
    listfile = o.listfile;
    lengthinseconds = o.lengthinseconds;
    selectedvob = o.selectedvob;
    aspect = o.aspect;
    useQuickCopy = o.useQuickCopy;
    useRequantDVD = o.useRequantDVD;
    useAudioTempFile = o.useAudioTempFile;
    vobs.RemoveAll();
    for (int i = 0; i < o.vobs.GetSize(); ++i)
        vobs.Add(o.vobs[i]);
    audioTracks = o.audioTracks;
    subtitleStreams = o.subtitleStreams;
    return *this;
}

void CDVDSource::GetAudioText(CString& text) const {
    // The names "" and "AC3" give "Empty;AC3"; the word is put in for a nameless first track only.
    // With no tracks, text keeps what it held.
    for (size_t i = 0; i < audioTracks.size(); ++i) {
        const CString& name = audioTracks[i]->displayname;
        if (i == 0)
            text = name.IsEmpty() ? CString("Empty") : name;
        else
            text += ";" + name;
    }
}

CString CDVDSource::GetAudioTempFile(int n, const CString& folder) const {
    CString path = WithSeparator(folder);
    // Folder "/tmp", short name "film" and n = 0 give "/tmp/film_0.ac3". Without audio tracks the
    // folder alone comes back; n goes into the name and is not used as an index.
    if (!audioTracks.empty()) {
        CString name;
        name.Format("%s_%d.ac3", (LPCSTR)shortname, n);
        path += name;
    }
    return path;
}

void CDVDSource::Serialize(iArchive* a) {
    Flag(a, "isDVDSource", isDVDSource);
    Flag(a, "useQuickCopy", useQuickCopy);
    Flag(a, "useRequantDVD", useRequantDVD);
    Int(a, "pgc", pgc);
    Int(a, "title", title);
    Int(a, "lengthinseconds", lengthinseconds);
    Int(a, "selectedvob", selectedvob);
    Text(a, "displayname", displayname);
    Text(a, "shortname", shortname);
    if (!a->IsStoring())
        CheckStoredOutputName(shortname); // a part of output file names
    Text(a, "targetfolder", targetfolder);
    Text(a, "listfile", listfile);
    Flag(a, "useAudioTempFile", useAudioTempFile);
    CString key;
    if (a->IsStoring()) {
        // Lists are stored as a count and numbered keys: audiotrack0, audiotrack1 and so on, then
        // vob0, vob1.
        PutInt(a, "countaudio", int32_t(audioTracks.size()));
        for (size_t i = 0; i < audioTracks.size(); ++i) {
            key.Format("audiotrack%d", int(i));
            a->SerializeChild(key, audioTracks[i].get());
        }
        PutInt(a, "countvobs", vobs.GetSize());
        for (int i = 0; i < vobs.GetSize(); ++i) {
            key.Format("vob%d", i);
            a->SetString(key, vobs[i]);
        }
        return;
    }
    // Both counts are read and checked before either list grows: 4096 entries pass, 4097 or -1
    // throw.
    const int32_t audio = GetInt(a, "countaudio");
    const int32_t count = GetInt(a, "countvobs");
    // Counts from a damaged file would make the loops below run for billions of entries.
    if (audio < 0 || audio > kMostListed || count < 0 || count > kMostListed)
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int32_t i = 0; i < audio; ++i) {
        auto track = std::make_shared<CDVDAudioSource>();
        key.Format("audiotrack%d", int(i));
        a->SerializeChild(key, track.get());
        audioTracks.push_back(track);
    }
    for (int32_t i = 0; i < count; ++i) {
        CString path;
        key.Format("vob%d", int(i));
        a->GetString(key, path);
        vobs.Add(path);
    }
}

// The unkeyed form of the same source. It leaves out listfile, which the keyed form stores; both
// leave out aspect and subtitleStreams.
void CDVDSource::Serialize(CArchive& ar) {
    Stream(ar, isDVDSource);
    Stream(ar, useQuickCopy);
    Stream(ar, useRequantDVD);
    Stream(ar, pgc);
    Stream(ar, title);
    Stream(ar, lengthinseconds);
    Stream(ar, selectedvob);
    Stream(ar, displayname);
    Stream(ar, shortname);
    if (ar.IsLoading())
        CheckStoredOutputName(shortname); // a part of output file names
    Stream(ar, targetfolder);
    Stream(ar, useAudioTempFile);
    vobs.Serialize(ar);
    // The audio entries follow their count, so that a reader knows how many to read.
    int32_t count = int32_t(audioTracks.size());
    // Storing writes the number of tracks; loading replaces it with the stored one, which the code
    // below goes by.
    Stream(ar, count);
    if (ar.IsStoring()) {
        for (const auto& track : audioTracks)
            track->Serialize(ar);
        return;
    }
    if (count < 0 || count > kMostListed)
        AfxThrowArchiveException(CArchiveException::badIndex);
    audioTracks.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto track = std::make_shared<CDVDAudioSource>();
        track->Serialize(ar);
        audioTracks.push_back(track);
    }
}

// Writes the paths in vobs to a new .lst file and leaves its name in listfile, also on failure,
// where the error text names it. Without any vobs the file is created empty and counts as success.
bool CDVDSource::WriteListFile(const CString& listFolder, const char* logText, const ComponentLog& log) {
    CString folder = listFolder;
    if (folder.IsEmpty())
        folder = std::filesystem::temp_directory_path().string().c_str();
    const CString stem = WithSeparator(folder) + "DVDSrc" + TimestampSuffix();
    std::error_code ec;
    std::filesystem::create_directories(LinuxPathOf(folder), ec); // a failure shows when the file cannot be made
    // A name no other file holds: two sources opened within one second each keep their list.
    HANDLE file = INVALID_HANDLE_VALUE;
    // Tries the stem alone, then with _2 up to _999. CREATE_NEW makes check and creation one step,
    // so an existing list is not overwritten.
    for (int n = 1; n < 1000 && file == INVALID_HANDLE_VALUE; ++n) {
        CString path = stem;
        if (n > 1) {
            CString suffix;
            suffix.Format("_%d", n);
            path += suffix;
        }
        listfile = path + ".lst";
        file = CreateFile(listfile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool exists = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
        if (exists)
            log.InfoText("Listfile Exists!");
        // Any other error, such as a missing folder, would most likely meet the next names as
        // well, so the search ends.
        if (file == INVALID_HANDLE_VALUE && !exists)
            break;
    }
    log.InfoText(logText ? logText : "");
    log.InfoText(UserPathFromSystem(static_cast<LPCSTR>(listfile)).c_str());
    std::string text;
    for (int i = 0; i < vobs.GetSize(); ++i)
        text += std::string((LPCSTR)vobs[i]) + "\r\n";
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              (text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                                written == text.size()));
    if (file != INVALID_HANDLE_VALUE) {
        // CloseHandle stands first so that it runs even when ok is already false.
        ok = CloseHandle(file) && ok;
        if (!ok)
            DeleteFile(listfile); // no half-written list is left behind
    }
    if (!ok) {
        CString format;
        format.LoadString(5016);
        // The format must hold one %s for the path; the built-in text serves when the string table
        // gives none.
        if (format.IsEmpty())
            format = "The Listfile could not created: %s";
        CString text;
        text.Format(format, (LPCSTR)listfile);
        log.Write(tlx::LogLevel::Error, text);
    }
    return ok;
}
