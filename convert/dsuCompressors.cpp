/*
 * Keeps the chosen video or audio compressor and fills in its details from the catalogue. Choosing
 * goes through Describe, which copies the catalogue's texts only when it finds the name, so an
 * unknown name is still stored, beside the texts of before. Each descriptor has a keyed and a
 * stream form, and both begin with the names. An audio descriptor stores only the index of its
 * format: loading selects the compressor again to rebuild the list, so `catalog` must be set
 * before that or no format is chosen.
 */
#include "convert/dsuCompressors.h"

#include "convert/KeyedValue.h"

namespace {

// The stream forms open with the framework's count 1; anything else is not ours.
void SerializeCount(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(1);
    } else if (ar.ReadCount() != 1) {
        AfxThrowArchiveException(CArchiveException::badSchema);
    }
}

// A flag takes a 32-bit integer in the stream, and any value other than 0 reads back as true.
void SerializeFlag(CArchive& ar, bool& flag) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(flag ? 1 : 0);
    } else {
        int32_t v = 0;
        ar >> v;
        flag = v != 0;
    }
}

} // namespace

bool dsuCompressorBase::Describe(const CString& name, CompressorInfo& info) {
    if (name.IsEmpty() || !catalog || !catalog->Describe(name, info))
        return false;
    FriendlyName = info.friendlyName;
    DevicePath = info.devicePath;
    Description = info.description;
    return true;
}

void dsuCompressorBase::SerializeNames(iArchive* archive) {
    KeyedText(archive, "DisplayName", DisplayName);
    KeyedText(archive, "FriendlyName", FriendlyName);
    KeyedText(archive, "Description", Description);
    KeyedText(archive, "DevicePath", DevicePath);
}

// The strings carry no keys in this form, so they must be read in exactly the order they are
// written.
void dsuCompressorBase::SerializeNames(CArchive& ar) {
    SerializeCount(ar);
    if (ar.IsStoring())
        ar << DisplayName << FriendlyName << Description << DevicePath;
    else
        ar >> DisplayName >> FriendlyName >> Description >> DevicePath;
}

// ---- video ----

bool dsuVideoCompressor::SetCompressor(const CString& displayName) {
    CompressorInfo info;
    const bool found = Describe(displayName, info);
    // Both flags drop to false for a name that is not found, so no dialog of the previous
    // compressor stays on offer.
    HasConfigDialog = found && info.hasConfigDialog;
    HasAboutDialog = found && info.hasAboutDialog;
    DisplayName = displayName;
    return true;
}

bool dsuVideoCompressor::ShowConfigDialog(HWND owner) {
    return HasCompressor() && HasConfigDialog && catalog && catalog->ShowConfigDialog(DisplayName, owner);
}

void dsuVideoCompressor::Serialize(iArchive* archive) {
    SerializeNames(archive);
    KeyedValue<8>(archive, "Quality", Quality);
    KeyedValue<1>(archive, "HasConfigDialog", HasConfigDialog);
    KeyedValue<1>(archive, "HasAboutDialog", HasAboutDialog);
}

void dsuVideoCompressor::Serialize(CArchive& ar) {
    SerializeNames(ar);
    if (ar.IsStoring())
        ar << static_cast<long long>(Quality);
    else {
        // Reading and writing both go through long long, so the two directions use the same
        // archive operator whatever type int64_t names.
        long long q = 0;
        ar >> q;
        Quality = q;
    }
    SerializeFlag(ar, HasConfigDialog);
    SerializeFlag(ar, HasAboutDialog);
}

// ---- audio ----

bool dsuAudioCompressor::SetCompressor(const CString& displayName) {
    CompressorInfo info;
    Formats.RemoveAll();
    if (Describe(displayName, info))
        for (size_t i = 0; i < info.formats.size(); ++i)
            Formats[static_cast<int>(i)] = info.formats[i];
    DisplayName = displayName;
    HasChosenFormat = Formats.GetCount() > 0;
    FormatIndex = HasChosenFormat ? 0 : -1;
    ChosenFormat = HasChosenFormat ? Formats.GetAt(0) : CompressorFormat();
    if (HasChosenFormat)
        Formats.SetPos(0);
    return true;
}

bool dsuAudioCompressor::SelectFormat(int position) {
    if (position < 0 || position >= Formats.GetCount())
        return false;
    FormatIndex = position;
    ChosenFormat = Formats.GetAt(position);
    HasChosenFormat = true;
    return true;
}

CString dsuAudioCompressor::GetFormatText() const {
    return HasChosenFormat ? ChosenFormat.text : CString("No format");
}

// SetCompressor resets the choice to the first format, so the stored index can only be applied
// after it. If SelectFormat refuses the index, that first format stays: a stored 5 with three
// formats on offer ends as 0.
void dsuAudioCompressor::Reselect(int storedIndex) {
    SetCompressor(DisplayName);
    SelectFormat(storedIndex);
}

void dsuAudioCompressor::Serialize(iArchive* archive) {
    SerializeNames(archive);
    int stored = FormatIndex;
    KeyedValue<4>(archive, "FormatIndex", stored);
    if (!archive->IsStoring())
        Reselect(stored);
}

void dsuAudioCompressor::Serialize(CArchive& ar) {
    SerializeNames(ar);
    int32_t stored = FormatIndex;
    if (ar.IsStoring()) {
        ar << stored;
        return;
    }
    ar >> stored;
    Reselect(stored);
}
