// What the application gives the conversion module: the track editor a click on a track's thumbnail
// runs (on its file or a DVD title's VOB files, thumbnail, title and options; a change refreshes the
// list), and the skin's background drawing, which rests while a conversion graph runs.
#pragma once

class iConvertModule;

void ConnectConvertServices(iConvertModule* module);
