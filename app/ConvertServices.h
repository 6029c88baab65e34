// What the application gives the conversion module: the track editor a click on a track's thumbnail
// runs (on its file or a DVD title's VOB files, thumbnail, title and options; a change refreshes the
// list), and the skin's background drawing, which rests while a conversion graph runs.
#pragma once

class iConvertModule;

// Fills the conversion engine's services record with the program's: its log, its options, the
// options dialog, the disc archive and the skin's answer to the page's controls. At start-up, before
// the conversion module is made.
void ConnectConvertEngine();
void ConnectConvertServices(iConvertModule* module);
