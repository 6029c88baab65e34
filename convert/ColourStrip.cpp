/*
 * Paints a gradient one pixel column at a time. SetColours builds a sorted list of stops running
 * from 0 to 1, ColourAt looks a position up in it, and WindowProc asks ColourAt for each column.
 * Before the first SetColours there are no stops and the strip is black.
 */
#include "convert/ColourStrip.h"

#include <algorithm>

bool ColourStrip::Create(CWnd* parent, UINT id, int x, int y, int width, int height) {
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, x, y, width, height,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(UINT_PTR(id))) != FALSE;
}

void ColourStrip::SetColours(std::vector<Peg> pegs, COLORREF background, COLORREF further, int mode) {
    // ColourAt scans forward for the first stop at or past a position, so the stops must ascend.
    std::sort(pegs.begin(), pegs.end(), [](const Peg& a, const Peg& b) { return a.position < b.position; });
    m_stops.clear();
    m_stops.push_back({background, 0.0});
    for (const Peg& p : pegs)
        m_stops.push_back({p.colour, std::clamp(p.position, 0.0, 1.0)});
    m_stops.push_back({further, 1.0});
    m_mode = mode;
    if (m_hWnd)
        Invalidate();
}

COLORREF ColourStrip::ColourAt(double position) const {
    if (m_stops.empty())
        return RGB(0, 0, 0);
    position = std::clamp(position, 0.0, 1.0);
    size_t next = 1;
    while (next < m_stops.size() && m_stops[next].position < position)
        ++next;
    if (next >= m_stops.size())
        return m_stops.back().colour;
    const Peg& a = m_stops[next - 1];
    const Peg& b = m_stops[next];
    // Stops at the same position also end here, which keeps the division below from dividing by
    // zero.
    if (m_mode != 1 || b.position <= a.position)
        return position >= b.position ? b.colour : a.colour;
    const double t = (position - a.position) / (b.position - a.position);
    // Adding 0.5 rounds to nearest: halfway from 0 to 255 is 127.5 and gives 128.
    auto mix = [t](int from, int to) { return BYTE(from + (to - from) * t + 0.5); };
    return RGB(mix(GetRValue(a.colour), GetRValue(b.colour)), mix(GetGValue(a.colour), GetGValue(b.colour)),
               mix(GetBValue(a.colour), GetBValue(b.colour)));
}

LRESULT ColourStrip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Reports the background as erased; the columns cover the whole client area, so erasing would
    // only flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT)
        return CWnd::WindowProc(message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left;
    for (int x = 0; x < width; ++x) {
        // Dividing by width - 1 puts the last column at exactly 1.0; a strip one pixel wide uses
        // 0.0 instead of dividing by zero.
        HBRUSH brush = ::CreateSolidBrush(ColourAt(width > 1 ? double(x) / (width - 1) : 0.0));
        const RECT column{x, client.top, x + 1, client.bottom};
        ::FillRect(dc, &column, brush);
        ::DeleteObject(brush);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
