// Everything the kernel stand-in offers, for code written against the platform's one header.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/TimeApi.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Profile.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/Version.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Locale.h"
