// The skin generator: draws the program's own skin (a dark media-application look) and writes it as the
// folders "english" and "german" under the given skins folder. Usage: tlx_skingen <skins folder>
#include "tools/skingen/Elements.h"
#include "tools/skingen/FixedSets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace skingen;

namespace {

// Writes one skin folder per language and, if a second argument is given, a menu background
// picture. For each folder WriteSkin puts out the two ini files, then the fixed pictures, then a
// series of pictures for each main window element. Save encodes a picture and passes its bytes to
// WriteFile, and failures travel back as false until main turns them into exit code 1. A wrong
// argument count gives exit code 2.
const char kSkinIni[] = R"([Module]
TextColor=E2DCD8
TextColorOver=FFFFFF
DisabledTextColor=706762

[ListView]
TextColor=E6E6E6
SelectionTextColor=FFFFFF
SelectionBackgroundColor=AB631D
FocusTextColor=FFFFFF
FocusBackgroundColor=DC862C

[Menu]
TextColor=E2DCD8
TextColorOver=FFFFFF

[Common]
Font=Tahoma

[GroupBox]
CaptionBackgroundAlpha=70
BorderAlpha=110
BackgroundAlpha=36

[DefaultFont]
Font=Tahoma
Height=-12
TextColor=E2DCD8
TextColorDisabled=706762
)";

// Control positions in their dialogs' client coordinates: the tab strip and the page placeholder of the
// main window, then the controls of the three pages.
const struct {
    // The last two numbers are a size, not a right and bottom edge: control 1202 spans 12 to 402
    // across.
    int id, left, top, width, height;
} kPositions[] = {
    {1202, 12, 6, 390, 32},   {1282, 1, 44, 776, 524},  {1249, 12, 8, 754, 318},  {1286, 12, 334, 754, 92},
    {1284, 12, 432, 754, 46}, {1201, 12, 484, 754, 36}, {1206, 560, 8, 206, 338}, {1292, 560, 350, 206, 32},
    {1382, 12, 350, 540, 28}, {1024, 12, 386, 754, 18}, {1210, 12, 432, 540, 44}, {1208, 560, 8, 206, 338},
};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps line ends and picture bytes exactly as given on every platform.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    // False if the file could not be opened, as a write to a failed stream does nothing and leaves
    // it failed.
    return (bool)out;
}

bool Save(const std::filesystem::path& folder, const std::string& name, const CxImage& img) {
    const std::vector<BYTE> bytes = img.Encode();
    return WriteFile(folder / name, std::string(bytes.begin(), bytes.end()));
}

bool WriteSkin(const std::filesystem::path& folder, bool german) {
    std::filesystem::create_directories(folder);
    bool ok = WriteFile(folder / "skin.ini", kSkinIni);
    std::string positions;
    // Each row becomes a section named by its id, so the first one starts with [1202], Left=12,
    // Top=6.
    for (const auto& p : kPositions)
        positions += "[" + std::to_string(p.id) + "]\nLeft=" + std::to_string(p.left) +
                     "\nTop=" + std::to_string(p.top) + "\nWidth=" + std::to_string(p.width) +
                     "\nHeight=" + std::to_string(p.height) + "\n\n";
    // The call stands before the && so that the file is still written after an earlier failure; ok
    // only remembers that something went wrong. The saves below follow the same pattern.
    ok = WriteFile(folder / "skinpos.ini", positions) && ok;
    DrawFixedSets([&](const char* name, CxImage& img) { ok = Save(folder, name, img) && ok; });
    const struct {
        DrawState state;
        const char* suffix;
    } states[] = {{kNormal, ""}, {kOver, "_OVER"}, {kDown, "_DOWN"}, {kDisabled, "_DISABLED"}};
    // One picture object serves all the elements, so each drawing has to be saved before the next
    // call draws into it.
    CxImage img;
    for (const ElementLayout& e : MainWindowElements()) {
        // The normal state has an empty suffix and gives the plain name.bmp; the others add theirs
        // before the extension, as in name_OVER.bmp.
        for (const auto& s : states) {
            DrawElement(img, e, s.state, german);
            ok = Save(folder, std::string(e.name) + s.suffix + ".bmp", img) && ok;
        }
        // Slider elements store their thumb under the _POS name, in place of a fifth state
        // picture.
        if (e.sliderThumb)
            DrawSliderThumb(img);
        else
            DrawElement(img, e, kPos, german);
        ok = Save(folder, std::string(e.name) + "_POS.bmp", img) && ok;
        DrawElementAlpha(img, e);
        ok = Save(folder, std::string(e.name) + "_alpha.bmp", img) && ok;
        DrawElementZones(img, e);
        ok = Save(folder, std::string(e.name) + "_ZONES.bmp", img) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <skins folder> [<start-menu background file>]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The German folder is not started if the English one failed.
    if (!WriteSkin(root / "english", false) || !WriteSkin(root / "german", true)) {
        std::fprintf(stderr, "%s: cannot write the skin under %s\n", argv[0], argv[1]);
        return 1;
    }
    if (argc == 3) {
        CxImage background;
        DrawMenuBackground(background);
        const std::filesystem::path file = argv[2];
        std::filesystem::create_directories(file.parent_path());
        // Save joins folder and name again, so the path is split into these two parts.
        if (!Save(file.parent_path(), file.filename().string(), background)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
            return 1;
        }
    }
    return 0;
}
