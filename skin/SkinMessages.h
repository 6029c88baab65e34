// The common-control messages the skin engine answers or sends, by their public numbers.
#pragma once

#ifndef PBM_SETPOS
#define PBM_SETPOS 1026
#endif
#ifndef TBM_GETPOS
#define TBM_GETPOS 1024
#define TBM_GETRANGEMIN 1025
#define TBM_GETRANGEMAX 1026
#define TBM_SETPOS 1029
#define TBM_SETRANGE 1030
#define TBM_SETRANGEMIN 1031
#define TBM_SETRANGEMAX 1032
#define TBM_SETPAGESIZE 1045
#define TBM_GETPAGESIZE 1046
#define TBM_SETLINESIZE 1047
#define TBM_GETLINESIZE 1048
#endif
#ifndef TB_LINEUP
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_ENDTRACK 8
#endif
#ifndef TTN_NEEDTEXT
#define TTN_NEEDTEXT (0U - 520U)
#endif
// Radio group clear, posted by a skinned radio button to the others of its group.
#define WM_SKIN_RADIOCLEAR 1280
