// The one place where the program puts its modules together: each module's services record, made of
// the program's own windows, options and media layer, given to the module when it is made, and
// nowhere else.
#pragma once

#include "convert/ConversionServices.h"
#include "convert/ConvertModuleServices.h"
#include "disc/ArchiveModuleServices.h"
#include "disc/dlgArchiveStartMenu.h"

// What every conversion run of the program takes: the program's multiplex window, compressors and
// multiplexer, the media layer's filter graphs and the skin's background switch. The record refers
// to the window and the catalog, which outlive every module made with it.
ConversionServices ProgramConversionServices(iMuxProgressUi& muxWindow, iCompressorCatalog& compressors,
                                             const mpdx::Multiplexer& multiplexer);

// The disc archive's services: the progress window, the media layer's thumbnail grabber and media
// check, the track editor, the start-menu editor, the wizard and UDF dialogs, the open dialog, the
// options' folders and burner, the burning library the options load, and the title fitting, which
// converts with the program's conversion services.
ArchiveModuleServices ProgramArchiveServices(const ConversionServices& conversion);
// A title picked in the start-menu editor's preview: the track editor on that title.
dlgArchiveStartMenu::TitlePick ProgramTitlePick();
// The start-menu editor as the program runs it (the archive's and the conversion's builder).
bool RunProgramStartMenu(tlxArchiveMenu& menu);

// The conversion module's services: the program's conversion services, its options and their
// dialog, the track and encoding editors, the message boxes and file dialogs, the program's disc
// archive and the skin.
ConvertModuleServices ProgramConvertServices(const ConversionServices& conversion, tlxArchiveModule& archive);
