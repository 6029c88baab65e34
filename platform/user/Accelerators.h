// Keyboard accelerator tables: from resources (ACCELTABLEENTRY records) or built in memory.
#pragma once

#include "platform/user/User.h"

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTable(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count);
// Sends WM_COMMAND (high word 1) to hwnd when msg is a key that the table maps; TRUE when it did.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);
