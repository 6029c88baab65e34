// The texts of the archive's log entries (the English strings of the same numbers).
#pragma once

#define MSG_DVD_CREATE "DVDCreate: %s"                   // 5000
#define MSG_DVD_MULTIPLEX_ERROR "DVD Multiplex Error %s" // 5001
#define MSG_DVD_CREATE_ERROR "DVD Create Error %s"       // 5002
#define MSG_NO_BURN_DLL "Can't find Burning DLL %s"      // 5003
#define MSG_TALVIX "Talvix: %s:"                         // 5010
#define MSG_NO_VCD_DATA "No Data for VideoCD-Create"     // 5014

// Said by both a VCD and a DVD image whose start menu would hold more titles than it can.
inline constexpr unsigned kTooManyMenuTitlesText = 5175; // "A start menu holds at most %d titles; ..."
// Said by both a DVD image and a volume folder's image when the user stops the mastering.
inline constexpr unsigned kMasteringStoppedText = 5168; // "Mastering stopped by the user."
// Said by both a VCD and a DVD image when the user stops the making of their start menu.
inline constexpr unsigned kMenuStoppedText = 5331; // "Start menu stopped by the user."

// The status lines of the archive's progress window (English texts of the same numbers).
inline constexpr unsigned kCreatingDvdStatus = 5301;  // "Creating DVD Structure..."
inline constexpr unsigned kMultiplexingStatus = 5302; // "Multiplexing..."
inline constexpr unsigned kAuthoringStatus = 5303;    // "Authoring..."
inline constexpr unsigned kMasteringStatus = 5304;    // "Mastering..."
inline constexpr unsigned kConvertingStatus = 5305;   // "Converting..."
inline constexpr unsigned kCuesheetStatus = 5306;     // "Creating Cuesheet..."
inline constexpr unsigned kCreatingMenuStatus = 5330; // "Creating Start Menu..."

// Log lines of the archive's own (English texts of the same numbers).
inline constexpr unsigned kImageWithoutFolderText = 5340; // "The image file %s has no folder."
inline constexpr unsigned kDataDiscText = 5341;           // "Data disc of the folder %s"
inline constexpr unsigned kConvertingSoundText = 5342;    // "Converting the %s sound of %s to %s"
