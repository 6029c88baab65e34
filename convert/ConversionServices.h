// What every conversion run takes from the program, wherever it starts (the conversion page, the
// cutter's render, the disc archive's title fitting, a dialog that lists compressors): the window its
// multiplex runs behind with its Stop, the installed compressors, the graphs its jobs run in, the
// multiplexer, and the skin's background switch. The program makes one record in its composition and
// hands it to each module; a profile is made with it, so no profile can run without them.
#pragma once

#include "convert/CompressorCatalog.h"
#include "convert/ConversionGraph.h"
#include "convert/MuxProgressUi.h"
#include "mpeg/MplexDriver.h"

#include <functional>

struct ConversionServices {
    // The window a multiplex runs behind, with its Stop.
    iMuxProgressUi& muxWindow;
    // The installed compressors of the AVI and Windows Media targets.
    iCompressorCatalog& compressors;
    // Makes the graphs the jobs run in.
    iConversionGraphFactory& graphs;
    // Multiplexes the encoded streams into the VCD, SVCD and DVD outputs.
    mpdx::Multiplexer multiplexer;
    // Told false while a conversion graph runs and true once it has ended (the skin's background
    // pictures are left undrawn meanwhile); none: nothing is told.
    std::function<void(bool draw)> backgroundDrawing{};
};
