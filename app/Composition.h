// The one place the program puts its modules together: each module's services record is filled here,
// from the program's own objects, and nowhere else.
#pragma once

#include "convert/ConvertModuleServices.h"

// The conversion module's services: the program's multiplex window, compressors and log, the media
// layer's filter graphs, the program's options and their dialog, the track and encoding editors, the
// message boxes and file dialogs, the disc archive and the skin.
ConvertModuleServices ProgramConvertServices(iMuxProgressUi& muxWindow, iCompressorCatalog& compressors,
                                             xLogger& log);
