#include "dvd/IfoDump.h"

namespace mpdx {

namespace {

template <typename T> void field(std::ostream& os, const char* label, const T& value) {
    os << label << value << "\n";
}

// A language code as its characters; zero bytes (no language) print nothing.
void language(std::ostream& os, const LanguageCode& code) {
    for (char c : code)
        if (c)
            os << c;
}

} // namespace

std::ostream& dumpVideoAttributes(std::ostream& os, const VideoAttributes& v) {
    field(os, "videocompressionmode : ", v.videocompressionmode);
    field(os, "tvsystem : ", v.tvsystem);
    field(os, "displaymode : ", v.displaymode);
    return os;
}

std::ostream& dumpAudioAttributes(std::ostream& os, const AudioAttributes& a) {
    field(os, "codingmode : ", a.codingmode);
    field(os, "freq : ", a.freq);
    field(os, "quant : ", a.quant);
    field(os, "type : ", a.type);
    field(os, "channels : ", a.channels);
    os << "specificcode : ";
    language(os, a.specificcode);
    field(os, ", ext : ", a.ext);
    return os;
}

std::ostream& dumpSubpictureAttributes(std::ostream& os, const SubpictureAttributes& s) {
    field(os, "mode : ", s.mode);
    field(os, "type : ", s.type);
    os << "specificcode : ";
    language(os, s.specificcode);
    field(os, ", ext : ", s.ext);
    return os;
}

std::ostream& dumpAttributes(std::ostream& os, const Attributes& a) {
    os << "Video:\n";
    dumpVideoAttributes(os, a.video);
    field(os, "Number of Audiostreams : ", a.audio.size());
    for (size_t i = 0; i < a.audio.size(); ++i) {
        os << "Audio(" << i << ") :\n";
        dumpAudioAttributes(os, a.audio[i]) << "\n";
    }
    field(os, "Number of Subpicturestreams : ", a.subpictures.size());
    for (size_t i = 0; i < a.subpictures.size(); ++i) {
        os << "Subpic(" << i << ") :\n";
        dumpSubpictureAttributes(os, a.subpictures[i]) << "\n";
    }
    return os;
}

std::ostream& dumpTitleEntry(std::ostream& os, const TitleEntry& t) {
    field(os, "playbacktype : ", t.playbacktype);
    field(os, "numangles : ", t.numangles);
    field(os, "numparts : ", t.numparts);
    field(os, "parentalid : ", t.parentalid);
    field(os, "vtsnumber : ", t.vtsnumber);
    field(os, "vtstitlenumber : ", t.vtstitlenumber);
    field(os, "startvts : ", t.startvts);
    return os;
}

std::ostream& dumpVmg(std::ostream& os, const VmgInfo& m) {
    field(os, "version : ", m.version);
    field(os, "region : ", m.region);
    field(os, "numvolumes : ", m.numvolumes);
    field(os, "volume : ", m.volume);
    field(os, "diskside : ", m.diskside);
    field(os, "numtitles : ", m.numtitles);
    field(os, "providerid : ", m.providerid);
    field(os, "vobsize : ", m.vobsize);
    os << "Attributes : \n";
    dumpAttributes(os, m.menuattributes) << "\n";
    field(os, "number of Titles : ", m.titles.size());
    for (const TitleEntry& t : m.titles)
        dumpTitleEntry(os, t) << "\n";
    return os;
}

std::ostream& dumpCellPlayback(std::ostream& os, const CellPlayback& c) {
    field(os, "seamlessplayback : ", c.seamlessplayback);
    field(os, "stcdiscontinuity : ", c.stcdiscontinuity);
    field(os, "seamlessanglechange : ", c.seamlessanglechange);
    field(os, "stilltime : ", c.stilltime);
    field(os, "startcfvobu : ", c.startcfvobu);
    field(os, "endcfilvu : ", c.endcfilvu);
    field(os, "startclvobu : ", c.startclvobu);
    field(os, "endclvobu : ", c.endclvobu);
    field(os, "commandnumber : ", c.commandnumber);
    return os;
}

std::ostream& dumpPgc(std::ostream& os, const Pgc& p) {
    field(os, "numprograms : ", p.numprograms);
    field(os, "numcells : ", p.numcells);
    field(os, "framerate : ", p.framerate);
    field(os, "useroperationcontrol : ", p.useroperationcontrol);
    field(os, "number of cells : ", p.cellplayback.size());
    for (size_t i = 0; i < p.cellplayback.size(); ++i) {
        os << "#" << i << "\n";
        dumpCellPlayback(os, p.cellplayback[i]) << "\n";
    }
    field(os, "numentrycell : ", p.numentrycell);
    field(os, "numframes : ", p.numframes);
    field(os, "hascmdt : ", p.hascmdt);
    field(os, "haspgmap : ", p.haspgmap);
    field(os, "hascpbit : ", p.hascpbit);
    field(os, "hascposit : ", p.hascposit);
    field(os, "nextpgcn : ", p.nextpgcn);
    field(os, "prevpgcn : ", p.prevpgcn);
    field(os, "gouppgcn : ", p.gouppgcn);
    return os;
}

std::ostream& dumpCellAddress(std::ostream& os, const CellAddress& c) {
    field(os, "vobid  : ", c.vobid);
    field(os, "cellid : ", c.cellid);
    field(os, "start  : ", c.start);
    field(os, "end    : ", c.end);
    return os;
}

std::ostream& dumpDomainAttributes(std::ostream& os, const VtsInfo& m) {
    os << "Menu Attributes\n";
    dumpAttributes(os, m.menuattributes) << "\n";
    os << "Title Attributes\n";
    dumpAttributes(os, m.titleattributes) << "\n";
    return os;
}

std::ostream& dumpVts(std::ostream& os, const VtsInfo& m) {
    field(os, "version : ", m.version);
    field(os, "applicationtype : ", m.applicationtype);
    field(os, "menuvobsize : ", m.menuvobsize);
    field(os, "titlevobsize : ", m.titlevobsize);
    os << "Attributes : \n";
    dumpDomainAttributes(os, m) << "\n";
    field(os, "number of PGCIs : ", m.titlepgcs.size());
    for (const Pgc& p : m.titlepgcs)
        dumpPgc(os, p) << "\n";
    field(os, "numvobs : ", m.numvobs);
    field(os, "number of CellAddress : ", m.titlecells.size());
    for (const CellAddress& c : m.titlecells)
        dumpCellAddress(os, c) << "\n";
    return os;
}

} // namespace mpdx
