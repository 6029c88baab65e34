// The compressor descriptors of an output profile: a video or an audio compressor remembered by
// the display name of its moniker, with the texts read from the moniker and, for audio, the
// chosen output format. Neither holds a filter between uses.
#pragma once

#include "convert/CompressorCatalog.h"

#include "foundation/iDisplayItem.h"
#include "foundation/xNotifyMap.h"

#include <cstdint>

// What both descriptors share: the display name and the moniker's texts.
class dsuCompressorBase : public iDisplayItem {
public:
    CString GetDisplayText(int) override { return FriendlyName; }
    bool HasCompressor() const { return !DisplayName.IsEmpty(); }

    CString DisplayName;
    CString FriendlyName;
    CString Description;
    CString DevicePath;
    // The installed compressors, as the owner's module gives them (none: nothing is installed).
    iCompressorCatalog* catalog = nullptr;

protected:
    // Takes the moniker's texts for the name; false (texts kept) when it names nothing installed.
    bool Describe(const CString& name, CompressorInfo& info);
    void SerializeNames(iArchive* archive);
    void SerializeNames(CArchive& ar);
};

class dsuVideoCompressor : public dsuCompressorBase {
public:
    // Takes that compressor: its texts and whether it offers configuration and about dialogs.
    bool SetCompressor(const CString& displayName);
    // The compressor's configuration dialog owned by the window; false when it offers none.
    bool ShowConfigDialog(HWND owner);

    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

    int64_t Quality = 0;
    bool HasConfigDialog = false;
    bool HasAboutDialog = false;
};

class dsuAudioCompressor : public dsuCompressorBase {
public:
    // Takes that compressor with its output formats; the first format is chosen (FormatIndex 0),
    // or none (-1) when it offers none or is not installed.
    bool SetCompressor(const CString& displayName);
    // Chooses the format at that position of the list; false (nothing changed) outside the list.
    bool SelectFormat(int position);
    // The text of the chosen format, "No format" when there is none.
    CString GetFormatText() const;

    // Loading takes the compressor again and chooses the stored format when it is still offered.
    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

    int FormatIndex = 0;
    CompressorFormat ChosenFormat;
    bool HasChosenFormat = false;
    // The compressor's output formats keyed by capability index, in capability order; a list model.
    xNotifyMap<int, int, CompressorFormat, const CompressorFormat&> Formats;

private:
    void Reselect(int storedIndex);
};
