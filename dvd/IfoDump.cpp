/*
 * Turns the IFO model into labelled text for a log. Tables of rows, pairing a label with a pointer
 * to a member, say which fields of a structure appear and in what order, and printFields walks
 * such a table for one object. The dump functions sit on top: dumpVmg and dumpVts print their own
 * fields, then call the ones for attributes, titles, chains and cells, with blank lines between
 * the blocks. No state is kept between calls, and number formatting is left as the caller set it
 * on the stream.
 */
#include "dvd/IfoDump.h"

#include <tuple>

namespace mpdx {

namespace {

// One printed field of a structure: its label and the member it shows. A field that shares its line
// with the next one ends with nothing instead of a line break.
template <typename S, typename T> struct Field {
    const char* label;
    T S::*member;
    const char* end = "\n";
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template <typename S, typename T> Field(const char*, T S::*) -> Field<S, T>;
template <typename S, typename T> Field(const char*, T S::*, const char*) -> Field<S, T>;

// Takes the types a stream can print itself, here integers and strings. A LanguageCode is a
// std::array, which has no stream operator, so it must reach the non-template overload below,
// which is preferred when both match.
void printValue(std::ostream& os, const auto& value) {
    os << value;
}
// A language code as its characters; zero bytes (no language) print nothing.
void printValue(std::ostream& os, const LanguageCode& code) {
    for (char c : code)
        if (c)
            os << c;
}

// Prints a structure's fields in the order of its table.
template <typename S, typename... T>
void printFields(std::ostream& os, const S& s, const std::tuple<Field<S, T>...>& table) {
    // The comma fold runs the rows from left to right, and within a row the label, the value and
    // the end in that order. With a specificcode of "en" and an ext of 1, the last two rows of
    // kAudioFields give the single line "specificcode : en, ext : 1".
    std::apply([&](const auto&... f) { ((os << f.label, printValue(os, s.*f.member), os << f.end), ...); }, table);
}

void printCount(std::ostream& os, const char* label, size_t count) {
    os << label << count << "\n";
}

// The tuple's type is deduced from its rows, so members may differ in type, but they must belong
// to the same structure for printFields to accept the table. The table decides what is shown:
// aspectratio and picturesize have no row and do not appear.
const std::tuple kVideoFields{
    Field{"videocompressionmode : ", &VideoAttributes::videocompressionmode},
    Field{"tvsystem : ", &VideoAttributes::tvsystem},
    Field{"displaymode : ", &VideoAttributes::displaymode},
};

// The empty end of specificcode keeps ext on its line, so these two rows must stay next to each
// other.
const std::tuple kAudioFields{
    Field{"codingmode : ", &AudioAttributes::codingmode},
    Field{"freq : ", &AudioAttributes::freq},
    Field{"quant : ", &AudioAttributes::quant},
    Field{"type : ", &AudioAttributes::type},
    Field{"channels : ", &AudioAttributes::channels},
    Field{"specificcode : ", &AudioAttributes::specificcode, ""},
    Field{", ext : ", &AudioAttributes::ext},
};

const std::tuple kSubpictureFields{
    Field{"mode : ", &SubpictureAttributes::mode},
    Field{"type : ", &SubpictureAttributes::type},
    Field{"specificcode : ", &SubpictureAttributes::specificcode, ""},
    Field{", ext : ", &SubpictureAttributes::ext},
};

const std::tuple kTitleEntryFields{
    Field{"playbacktype : ", &TitleEntry::playbacktype}, Field{"numangles : ", &TitleEntry::numangles},
    Field{"numparts : ", &TitleEntry::numparts},         Field{"parentalid : ", &TitleEntry::parentalid},
    Field{"vtsnumber : ", &TitleEntry::vtsnumber},       Field{"vtstitlenumber : ", &TitleEntry::vtstitlenumber},
    Field{"startvts : ", &TitleEntry::startvts},
};

const std::tuple kVmgFields{
    Field{"version : ", &VmgInfo::version},       Field{"region : ", &VmgInfo::region},
    Field{"numvolumes : ", &VmgInfo::numvolumes}, Field{"volume : ", &VmgInfo::volume},
    Field{"diskside : ", &VmgInfo::diskside},     Field{"numtitles : ", &VmgInfo::numtitles},
    Field{"providerid : ", &VmgInfo::providerid}, Field{"vobsize : ", &VmgInfo::vobsize},
};

const std::tuple kCellPlaybackFields{
    Field{"seamlessplayback : ", &CellPlayback::seamlessplayback},
    Field{"stcdiscontinuity : ", &CellPlayback::stcdiscontinuity},
    Field{"seamlessanglechange : ", &CellPlayback::seamlessanglechange},
    Field{"stilltime : ", &CellPlayback::stilltime},
    Field{"startcfvobu : ", &CellPlayback::startcfvobu},
    Field{"endcfilvu : ", &CellPlayback::endcfilvu},
    Field{"startclvobu : ", &CellPlayback::startclvobu},
    Field{"endclvobu : ", &CellPlayback::endclvobu},
    Field{"commandnumber : ", &CellPlayback::commandnumber},
};

// A chain's fields before and after its list of cells.
const std::tuple kPgcHeadFields{
    Field{"numprograms : ", &Pgc::numprograms},
    Field{"numcells : ", &Pgc::numcells},
    Field{"framerate : ", &Pgc::framerate},
    Field{"useroperationcontrol : ", &Pgc::useroperationcontrol},
};
// In a parsed chain the four presence fields hold offsets, so a part that is present may print as
// 300 rather than 1.
const std::tuple kPgcTailFields{
    Field{"numentrycell : ", &Pgc::numentrycell}, Field{"numframes : ", &Pgc::numframes},
    Field{"hascmdt : ", &Pgc::hascmdt},           Field{"haspgmap : ", &Pgc::haspgmap},
    Field{"hascpbit : ", &Pgc::hascpbit},         Field{"hascposit : ", &Pgc::hascposit},
    Field{"nextpgcn : ", &Pgc::nextpgcn},         Field{"prevpgcn : ", &Pgc::prevpgcn},
    Field{"gouppgcn : ", &Pgc::gouppgcn},
};

const std::tuple kCellAddressFields{
    Field{"vobid  : ", &CellAddress::vobid},
    Field{"cellid : ", &CellAddress::cellid},
    Field{"start  : ", &CellAddress::start},
    Field{"end    : ", &CellAddress::end},
};

// numvobs has no row here; dumpVts prints it separately, just before the title cells.
const std::tuple kVtsFields{
    Field{"version : ", &VtsInfo::version},
    Field{"applicationtype : ", &VtsInfo::applicationtype},
    Field{"menuvobsize : ", &VtsInfo::menuvobsize},
    Field{"titlevobsize : ", &VtsInfo::titlevobsize},
};

} // namespace

std::ostream& dumpVideoAttributes(std::ostream& os, const VideoAttributes& v) {
    printFields(os, v, kVideoFields);
    return os;
}

std::ostream& dumpAudioAttributes(std::ostream& os, const AudioAttributes& a) {
    printFields(os, a, kAudioFields);
    return os;
}

std::ostream& dumpSubpictureAttributes(std::ostream& os, const SubpictureAttributes& s) {
    printFields(os, s, kSubpictureFields);
    return os;
}

// Streams are numbered from 0, like the model's vectors. The inner dumps end their own last line,
// so the extra line break leaves a blank line after a stream. Without streams just the count line
// appears.
std::ostream& dumpAttributes(std::ostream& os, const Attributes& a) {
    os << "Video:\n";
    dumpVideoAttributes(os, a.video);
    printCount(os, "Number of Audiostreams : ", a.audio.size());
    for (size_t i = 0; i < a.audio.size(); ++i) {
        os << "Audio(" << i << ") :\n";
        dumpAudioAttributes(os, a.audio[i]) << "\n";
    }
    printCount(os, "Number of Subpicturestreams : ", a.subpictures.size());
    for (size_t i = 0; i < a.subpictures.size(); ++i) {
        os << "Subpic(" << i << ") :\n";
        dumpSubpictureAttributes(os, a.subpictures[i]) << "\n";
    }
    return os;
}

std::ostream& dumpTitleEntry(std::ostream& os, const TitleEntry& t) {
    printFields(os, t, kTitleEntryFields);
    return os;
}

std::ostream& dumpVmg(std::ostream& os, const VmgInfo& m) {
    printFields(os, m, kVmgFields);
    os << "Attributes : \n";
    dumpAttributes(os, m.menuattributes) << "\n";
    // This counts the entries held in the model, while numtitles above is a stored field, so the
    // two lines can differ.
    printCount(os, "number of Titles : ", m.titles.size());
    for (const TitleEntry& t : m.titles)
        dumpTitleEntry(os, t) << "\n";
    return os;
}

std::ostream& dumpCellPlayback(std::ostream& os, const CellPlayback& c) {
    printFields(os, c, kCellPlaybackFields);
    return os;
}

std::ostream& dumpPgc(std::ostream& os, const Pgc& p) {
    printFields(os, p, kPgcHeadFields);
    // Counts the playback entries, not numcells: a chain parsed without a cell playback table
    // prints 0 here while numcells keeps the header's value.
    printCount(os, "number of cells : ", p.cellplayback.size());
    for (size_t i = 0; i < p.cellplayback.size(); ++i) {
        os << "#" << i << "\n";
        dumpCellPlayback(os, p.cellplayback[i]) << "\n";
    }
    printFields(os, p, kPgcTailFields);
    return os;
}

std::ostream& dumpCellAddress(std::ostream& os, const CellAddress& c) {
    printFields(os, c, kCellAddressFields);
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
    printFields(os, m, kVtsFields);
    os << "Attributes : \n";
    dumpDomainAttributes(os, m) << "\n";
    // Chains are printed without a number, so the order in the list is what tells them apart.
    printCount(os, "number of PGCIs : ", m.titlepgcs.size());
    for (const Pgc& p : m.titlepgcs)
        dumpPgc(os, p) << "\n";
    os << "numvobs : " << m.numvobs << "\n";
    printCount(os, "number of CellAddress : ", m.titlecells.size());
    for (const CellAddress& c : m.titlecells)
        dumpCellAddress(os, c) << "\n";
    return os;
}

} // namespace mpdx
