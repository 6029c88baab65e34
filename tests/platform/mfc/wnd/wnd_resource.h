// Resource numbers of the window-framework tests.
#define IDD_FORM 7001
#define IDC_NAME 1001
#define IDC_COUNT 1002
#define IDC_CHECK 1003
#define IDC_APPLY 1004
#define IDC_FAST 1005
#define IDC_SLOW 1006
#define IDC_FORMAT 1007
#define IDC_FILES 1008
// Menu commands and control notifications both arrive as WM_COMMAND ids, so these numbers stay
// clear of the control ids.
#define IDR_FORM_MENU 7100
#define ID_FILE_OPEN 7101
#define ID_FILE_SAVE 7102
#define IDS_FORM_PROMPT 7200
