// Resource numbers of the window-half tests.
#define IDS_GUARD_NAME 128
#define IDS_GUARD_RUNNING 92
#define IDS_NO_SUCH_TEXT 7999
#define ID_TRACK_REMOVE 1081
#define ID_TRACK_PLAY 2258
#define ID_TRACK_PROPERTIES 2304
