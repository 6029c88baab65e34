// Resource numbers the program's code names. A text's number equals the command, control or
// dialog it belongs to, so most ids below are both.
#pragma once

// Icons, menus, accelerators
#define IDR_MAINFRAME 128
#define IDI_APPLICATION_ICON 317
#define IDR_TRAY_MENU 5702

// Dialogs
#define IDD_ARCHIVE_PROGRESS 5558
#define IDD_OPTIONS 5568
#define IDD_BURNER 1960

// Progress dialog controls
#define IDC_PROGRESS_TEXT 1220
#define IDC_PROGRESS_BAR 1225
#define IDC_PROGRESS_STOP 1228

// Options dialog controls and commands
#define IDC_DELETE_TEMP_FILES 1136
#define IDC_OVERWRITE_FILES 1137
#define IDC_USE_INTERNAL_DRIVER 1138
#define IDC_VERIFY_AFTER_BURN 1139
#define IDC_SHUTDOWN_AFTER_BURN 1140
#define IDC_BROWSE_MOVIE_DIR 1263
#define IDC_BROWSE_IMAGE_DIR 1264
#define IDC_BROWSE_TEMP_DIR 1265
#define IDC_TEMP_DIR 1266
#define IDC_IMAGE_DIR 1267
#define IDC_MOVIE_DIR 1268
#define IDC_ITEM_DIR 1269
#define IDC_VOLUME_ID 1270
#define IDC_BROWSE_ITEM_DIR 1271
#define IDC_BURNER 1318
#define IDC_VOLUME_ID_LABEL 1405
#define ID_BURNER_FIRST 30

// Burner dialog controls
#define IDC_BURN_CLOSE 912
#define IDC_BURN_DEVICE 1951
#define IDC_BURN_START 1952
#define IDC_BURN_LOG 1953
#define IDC_BURN_BROWSE 1954
#define IDC_BURN_ABORT 1955
#define IDC_BURN_PROGRESS 1960
#define IDC_BURN_FILE 1961
#define IDC_BURN_ENGINE 11000

// Texts
#define IDS_SHORT_NAME 128
#define IDS_ALREADY_RUNNING 92
#define IDS_TEMP_FILES 1266
#define IDS_IMAGES 1267
#define IDS_MOVIES 1268
#define IDS_CONVERTED_VIDEOS 1273
#define IDS_CANNOT_CREATE_FOLDER 1275
#define IDS_DVD_CREATE 5000
#define IDS_CANNOT_FIND_BURN_DLL 5003
#define IDS_CANNOT_LOAD_IMAGE 5005
#define IDS_PROGRAM_ERROR 5010
#define IDS_ARCHIVING_PROGRESS 5558

// Commands of the main and tray menus
#define ID_FOLDERS 240
#define ID_OPEN_VIDEO 310
#define ID_MEDIA_FILE 312
#define ID_LOAD_SETTINGS 361
#define ID_SAVE_SETTINGS 362
#define ID_EDIT_DELETE 1080
#define ID_OPEN_DVD 1455
#define ID_SAVE_LOG 1500
#define ID_CLEAR_LOG 1501
#define ID_FORMATS 1908
#define ID_BURN_IMAGE 1960
#define ID_TITLE_MENU 2321
#define ID_FULL_SCREEN 32771
#define ID_FLOATING_VIDEO 32772
#define ID_SHOW_LOG 32791
#define ID_MODE_CONVERT 32800
#define ID_MODE_PLAYER 32801
#define ID_MODE_CUTTER 32802
#define ID_MINIMIZE_TO_TRAY 32815
#define ID_ALWAYS_ON_TOP 32816
#define ID_HOMEPAGE 32817
#define ID_CODECS 32824
#define ID_ENCODING_PRIORITY 40036
// The framework's own numbers, where its headers have not defined them.
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 57664
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 57665
#endif
#ifndef ID_HELP_INDEX
#define ID_HELP_INDEX 57670
#endif
#define ID_TRAY_RESTORE 5711
