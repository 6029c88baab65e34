// Inside the drawing library: fonts resolved to FreeType faces, measuring and drawing UTF-8 text.
#pragma once

#include "platform/gdi/GdiObjects.h"

#include <string_view>
#include <vector>

namespace tlx::gdi {

// The font selected into a DC, resolved (never null for a valid DC: falls back to the system font).
std::shared_ptr<FontFace> DcFace(const DcObj& dc);
const LOGFONT& DcLogFont(const DcObj& dc);

// Code points of UTF-8 text (malformed bytes read as the platform's codec reads them).
// `offsets` (optional) receives the byte offset of each character.
std::vector<char32_t> DecodeUtf8(std::string_view text, std::vector<size_t>* offsets = nullptr);

int Advance(FontFace& face, char32_t ch);
int MeasureText(FontFace& face, const char32_t* text, size_t count, int charExtra);
void FaceMetrics(FontFace& face, const LOGFONT& lf, TEXTMETRIC& tm);

// Draws text with its left end at bitmap x and its baseline at bitmap y, clipped to the target's
// clip (and `clipRect` in bitmap coordinates when given). Underlines the whole text when the font
// is underlined, and the character `mnemonic` (index, -1 = none) otherwise.
void DrawGlyphs(const Target& t, FontFace& face, const LOGFONT& lf, const char32_t* text, size_t count, LONG x, LONG y,
                COLORREF color, const RECT* clipRect, int charExtra, int mnemonic, const INT* dx = nullptr);

} // namespace tlx::gdi
