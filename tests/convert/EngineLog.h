// The log that receives the lines of every layer while the tests of a conversion program run, as the
// program's log does in the program; a test may put a receiver of its own in front for a while.
#pragma once

#include "foundation/xLogger.h"

xLogger& EngineLog();
