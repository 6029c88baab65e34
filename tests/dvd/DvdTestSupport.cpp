/*
 * Makes small DVD-Video folders with external tools and reports how two independent readers see
 * them. A reference set is described by a shell script and XML texts; together these form the
 * cache key, and the script runs only when the cache asks for the folder to be made. The result
 * can then be passed to the libdvdread harness, which gathers the library's log lines while
 * opening the information files, or to lsdvd, whose printed report is parsed line by line into
 * title records. The order of audio tracks in the XML has to match the order of the streams the
 * scripts produce.
 */
#include "DvdTestSupport.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace dvdtest {

namespace {

// main.mpg lasts 3 seconds here, so marks at 0, 1 and 2 seconds give three chapters of a second
// each. Tests count on these numbers, for example 3 programs and 75 frames at 25 frames a second.
// The AC-3 track is listed first because the script encodes it as the first audio stream.
const char* kPalConfig = R"(<dvdauthor>
 <vmgm><menus><pgc entry="title"><vob file="menu.mpg" pause="inf"/><post>jump titleset 1 menu;</post></pgc></menus></vmgm>
 <titleset>
  <menus><pgc entry="root"><vob file="menu.mpg" pause="inf"/><post>jump title 1;</post></pgc></menus>
  <titles>
   <audio format="ac3" lang="en"/><audio format="mp2" lang="de"/>
   <subpicture lang="en"/>
   <pgc><vob file="main.mpg" chapters="0,0:01,0:02"/></pgc>
   <pgc><vob file="short.mpg"/></pgc>
  </titles>
 </titleset>
</dvdauthor>
)";

// Two title sets let tests address a set number above 1. In the NTSC recipe main.mpg is a 2-second
// file with one AC-3 track, so the mark at 0:01 splits it into two chapters.
const char* kNtscConfig = R"(<dvdauthor>
 <vmgm/>
 <titleset><titles><audio format="ac3" lang="fr"/><pgc><vob file="main.mpg" chapters="0,0:01"/></pgc></titles></titleset>
 <titleset><titles><audio format="mp2" lang="it"/><pgc><vob file="short.mpg"/></pgc></titles></titleset>
</dvdauthor>
)";

// The 16:9 aspect must agree with the one the script gives ffmpeg. Chapter marks stay within the 4
// and 2 seconds of kLanguageSeconds.
const char* kLanguagesConfig = R"(<dvdauthor>
 <vmgm/>
 <titleset><titles>
  <video format="ntsc" aspect="16:9"/>
  <audio format="ac3" lang="en"/><audio format="ac3" lang="de"/>
  <pgc><vob file="one.mpg" chapters="0,0:01,0:02"/></pgc>
  <pgc><vob file="two.mpg" chapters="0,0:01"/></pgc>
 </titles></titleset>
</dvdauthor>
)";

// Black is made transparent, so only the white box of the image shows. At offset 100,400 the
// 200x40 picture reaches 300,440, inside the 720x576 frame.
const char* kSubpictureConfig = R"(<subpictures><stream>
 <spu start="00:00:00.00" end="00:00:01.50" image="sub.png" transparent="000000" xoffset="100" yoffset="400"/>
</stream></subpictures>
)";

// The temporary stream is closed at the end of the statement, so the text is on disk before a
// command reads it.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// The commands that make the streams and run dvdauthor; the file set lands in dvd/.
std::string script(Reference which) {
    // Anything but Pal takes the NTSC branch, so referenceSet must send Languages to
    // languagesScript instead.
    bool pal = which == Reference::Pal;
    std::string target = pal ? "pal-dvd" : "ntsc-dvd";
    std::string size = pal ? "720x576" : "720x480";
    std::string rate = pal ? "25" : "30000/1001";
    std::string video = "-f lavfi -i testsrc=size=" + size + ":rate=" + rate;
    std::string tone = " -f lavfi -i sine=frequency=440:sample_rate=48000";
    std::string common = " -aspect 4:3 -target " + target + " -b:v 1000k -b:a 128k";
    std::ostringstream script;
    // Stops at the first failing command, so that dvdauthor never runs on streams that were not
    // made.
    script << "set -e\n";
    // Input 0 is the picture, inputs 1 and 2 are the 440 and 660 Hz tones. The explicit maps are
    // needed because ffmpeg by default picks a single audio stream for the output.
    script << "ffmpeg -nostdin -v error -y " << video << tone
           << " -f lavfi -i sine=frequency=660:sample_rate=48000 -t 3"
           << " -map 0:v -map 1:a -map 2:a" << common << " -c:a:0 ac3 -c:a:1 mp2 two.mpg\n";
    script << "ffmpeg -nostdin -v error -y " << video << tone << " -t 1" << common << " -c:a mp2 short.mpg\n";
    script << "cp short.mpg menu.mpg\n";
    if (pal) {
        // The white box is inset by 10 pixels on each side: 10 + 180 leaves 10 of 200, and 10 + 20
        // leaves 10 of 40.
        script << "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=200x40"
                  " -vf drawbox=x=10:y=10:w=180:h=20:color=white:t=fill -frames:v 1 sub.png\n";
        // spumux works as a filter: it merges the subpictures into two.mpg as stream 0 and writes
        // the result as main.mpg.
        script << "spumux -m dvd -s 0 sub.xml < two.mpg > main.mpg\n";
    } else {
        script << "ffmpeg -nostdin -v error -y " << video << tone << " -t 2" << common << " -c:a ac3 main.mpg\n";
    }
    script << "VIDEO_FORMAT=" << (pal ? "PAL" : "NTSC") << " dvdauthor -o dvd -x dvd.xml\n";
    return script.str();
}

// Two titles, each of its length with an English and a German AC-3 track of their tones.
std::string languagesScript() {
    std::ostringstream script;
    script << "set -e\n";
    const char* names[] = {"one.mpg", "two.mpg"};
    for (int t = 0; t < 2; ++t) {
        script << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001";
        // Tones are added in table order, so inputs 1 and 2 are the first and second track, which
        // the XML labels English and German.
        for (int tone : kLanguageTones[t])
            script << " -f lavfi -i sine=frequency=" << tone << ":sample_rate=48000";
        script << " -t " << kLanguageSeconds[t] << " -map 0:v -map 1:a -map 2:a -aspect 16:9 -target ntsc-dvd"
               << " -b:v 1000k -c:a ac3 -b:a 128k " << names[t] << "\n";
    }
    script << "VIDEO_FORMAT=NTSC dvdauthor -o dvd -x dvd.xml\n";
    return script.str();
}

} // namespace

fs::path referenceSet(Reference which) {
    const std::string commands = which == Reference::Languages ? languagesScript() : script(which);
    const char* config = which == Reference::Pal    ? kPalConfig
                         : which == Reference::Ntsc ? kNtscConfig
                                                    : kLanguagesConfig;
    // The key joins the script and both XML texts, so editing one of them leads to a new set. The
    // subpicture text is part of the key for all three sets, even where the script does not call
    // spumux.
    const fs::path folder = testsupport::cachedMedia(commands + config + kSubpictureConfig, [&](const fs::path& work) {
        writeText(work / "make.sh", commands);
        writeText(work / "sub.xml", kSubpictureConfig);
        writeText(work / "dvd.xml", config);
        testsupport::runTool({"ffmpeg", "spumux", "dvdauthor"}, "cd '" + work.string() + "' && sh make.sh");
        // Only the file set is kept.
        for (const fs::directory_entry& entry : fs::directory_iterator(work))
            if (entry.path().filename() != "dvd")
                fs::remove_all(entry.path());
        // The folder is useless to a reader without this file, so the failure is raised here
        // rather than in a later test.
        if (!fs::exists(work / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO"))
            throw testsupport::ToolFailure("dvdauthor made no VIDEO_TS.IFO");
    });
    return folder / "dvd";
}

namespace {

// priv is the address of the report's message list, handed to DVDOpen2. A message longer than 1023
// characters is cut, not overrun.
void collect(void* priv, dvd_logger_level_t, const char* format, va_list args) {
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    static_cast<std::vector<std::string>*>(priv)->push_back(line);
}

} // namespace

// Picks messages by the words libdvdread puts in its failed checks. The conditions are joined by
// "or", so a message matching several is listed once; the rest stay available in messages.
std::vector<std::string> DvdReadReport::complaints() const {
    std::vector<std::string> found;
    for (const std::string& m : messages)
        if (m.find("CHECK_") != std::string::npos || m.find("ifoRead") != std::string::npos ||
            m.find("Invalid") != std::string::npos || m.find("ifoOpen") != std::string::npos)
            found.push_back(m);
    return found;
}

// The library holds the address of report.messages until DVDClose, so the report must stay in
// place while the reader is open. If the folder can't be opened, vmgOpened stays false and
// vtsOpened empty.
DvdReadReport openWithDvdRead(const fs::path& folder, int titleSets) {
    DvdReadReport report;
    dvd_logger_cb logger = {collect};
    dvd_reader_t* dvd = DVDOpen2(&report.messages, &logger, folder.string().c_str());
    if (!dvd)
        return report;
    // Number 0 stands for the video manager; title sets count from 1.
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        report.vmgOpened = true;
        ifoClose(vmg);
    }
    for (int n = 1; n <= titleSets; ++n) {
        ifo_handle_t* vts = ifoOpen(dvd, n);
        // A failed set is recorded too, which keeps title set n at index n - 1.
        report.vtsOpened.push_back(vts != nullptr);
        if (vts)
            ifoClose(vts);
    }
    DVDClose(dvd);
    return report;
}

namespace {

// The text after a label up to the next comma or line end, trimmed; empty when the label is missing.
std::string after(const std::string& line, const std::string& label) {
    // Takes the first occurrence of the label anywhere in the line. From "Chapters: 03, Cells: 04"
    // the label "Chapters: " gives "03".
    size_t at = line.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    size_t end = line.find_first_of(",\n", at);
    std::string value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

// Gives -1 for a label that was not found, which differs from the 0 a field keeps when its line
// never came. "03" becomes 3.
int number(const std::string& text) {
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// Leading blanks are skipped because the detail lines may be indented; a line of blanks alone
// matches nothing.
bool startsWith(const std::string& line, const std::string& prefix) {
    size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, prefix.size(), prefix) == 0;
}

// "en - English" -> "en"
std::string languageOf(const std::string& text) {
    // Without a space find returns npos and the whole text is kept, so an empty text stays empty.
    return text.substr(0, text.find(' '));
}

} // namespace

// Works as a small state machine: a title line opens a new record, and the detail lines after it
// fill the latest one. A pipe that can't be opened gives an empty list, just as a report without
// titles does.
std::vector<LsdvdTitle> lsdvd(const fs::path& folder) {
    testsupport::requireTools({"lsdvd"});
    std::string command = "lsdvd -x '" + folder.string() + "' 2>/dev/null";
    std::vector<LsdvdTitle> titles;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return titles;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        // Only a line with the label in its first column starts a title; the detail lines are
        // allowed an indent.
        if (line.rfind("Title: ", 0) == 0) {
            LsdvdTitle t;
            t.number = number(after(line, "Title: "));
            t.length = after(line, "Length: ");
            // The length may be followed by a space and the next label instead of a comma, so
            // "00:00:03.000 Chapters: 03" is cut to "00:00:03.000".
            t.length = t.length.substr(0, t.length.find(' '));
            t.chapters = number(after(line, "Chapters: "));
            t.cells = number(after(line, "Cells: "));
            titles.push_back(t);
        } else if (titles.empty()) {
            // Skips whatever is printed before the first title, so the branches below can use
            // titles.back().
            continue;
        } else if (startsWith(line, "VTS: ")) {
            LsdvdTitle& t = titles.back();
            t.vts = number(after(line, "VTS: "));
            t.ttn = number(after(line, "TTN: "));
            t.fps = after(line, "FPS: ");
            t.format = after(line, "Format: ");
            t.aspect = after(line, "Aspect ratio: ");
            t.width = number(after(line, "Width: "));
            t.height = number(after(line, "Height: "));
        } else if (startsWith(line, "Audio: ")) {
            titles.back().audio.push_back({languageOf(after(line, "Language: ")), after(line, "Format: "),
                                           number(after(line, "Frequency: ")), number(after(line, "Channels: "))});
        } else if (startsWith(line, "Cell: ")) {
            titles.back().cellLengths.push_back(after(line, "Length: "));
        } else if (startsWith(line, "Subtitle: ")) {
            titles.back().subtitles.push_back(languageOf(after(line, "Language: ")));
        }
    }
    pclose(pipe);
    return titles;
}

} // namespace dvdtest
