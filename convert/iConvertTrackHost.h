// iConvertTrackHost: what a conversion track needs of the module whose list holds it: the profile
// its destination and estimate follow, the program's options, the page that owns its menu, the
// program's track editor and the refresh of the list after an edit. The module gives itself to
// every track it makes, adds or loads.
#pragma once

#include "convert/ConvertModuleServices.h"

class tlxCompressProfile;
class tlxConvertTrack;

class iConvertTrackHost {
public:
    virtual tlxCompressProfile& Profile() = 0;
    // The options as the program has them now.
    virtual ConvertOptions Options() const = 0;
    // The conversion page (null before it is shown).
    virtual HWND OwnerWindow() const = 0;
    // Runs the program's track editor on the track; true when it changed the track.
    virtual bool EditTrack(tlxConvertTrack& track) = 0;
    // A track was changed: every track is worked out again and the list's views redraw.
    virtual void TrackChanged() = 0;

protected:
    ~iConvertTrackHost() = default;
};
