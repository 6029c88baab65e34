// Conversions between RGB colours and hue (degrees), saturation and value (0-255), used by the slider
// family and the skin's round dial.
#pragma once

#include "platform/gdi/Gdi.h"

COLORREF HsvToRgb(int hue, int saturation, int value);
void RgbToHsv(COLORREF color, int* hue, int* saturation, int* value);
