// Resource numbers of the error dialog.
#define IDD_ERROR 364
#define IDS_ERROR_CAPTION 364
#define IDC_ERROR_TEXT 10000
#define IDC_ERROR_LIST 1211
#define IDC_ERROR_MORE 6500
// The log list's column headers (error dialog and log window).
#define IDS_LOG_DESCRIPTION 3401
#define IDS_LOG_ERROR 3402
#define IDS_LOG_TIME 3403
