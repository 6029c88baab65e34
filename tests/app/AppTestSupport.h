// Helpers of the application tests: those of every test that shows windows.
#pragma once

#include "tests/support/WindowTestSupport.h"
