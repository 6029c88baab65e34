// SDL's events as the window manager's input: a place on the real screen is the same place in the window
// system, whose windows follow where the desktop puts them; keys become virtual-key codes with the text
// they type, and dropped files arrive as one drop.
#include "platform/display/KeyMap.h"
#include "platform/user/KeyText.h"
#include "platform/display/SdlScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tlx::display {

namespace {

constexpr UINT kPacketKey = 0xE7; // VK_PACKET: a character typed without a key of its own
constexpr int kWheelDelta = 120;

} // namespace

HWND SdlScreen::WindowOf(Uint32 windowId) {
    auto it = byId_.find(windowId);
    return it == byId_.end() ? nullptr : it->second;
}

// A position in an SDL window on the window's rectangle.
POINT SdlScreen::ToScreen(Uint32 windowId, int x, int y) {
    Surface* s = Find(WindowOf(windowId));
    return s ? POINT{s->rect.left + x, s->rect.top + y} : POINT{x, y};
}

// A window the desktop's window manager put elsewhere than the program asked (placed when shown, or moved
// by the user) is moved there in the window system too, as a real user clicks where they see it.
void SdlScreen::FollowPlace(unsigned long xid, std::vector<Action>& out) {
    for (auto& [h, s] : surfaces_) {
        if (xid && s.xid == xid && s.window && s.mapPending && X11WindowMapped(s.window)) {
            // Mapped by the window manager after the wait: SDL shows it without waiting again.
            s.mapPending = false;
            SDL_ShowWindow(s.window);
            Draw(s);
        }
        if (!xid || s.xid != xid || !s.window || !s.shown || s.minimized)
            continue;
        int x = 0, y = 0;
        if (!X11WindowPlace(s.window, &x, &y) || (x == s.rect.left && y == s.rect.top))
            return;
        // Known here first, so that the move the window system makes asks nothing of the screen.
        OffsetRect(&s.rect, x - s.rect.left, y - s.rect.top);
        HWND top = h;
        out.push_back([top, x, y] { user::InputWindowMoved(top, POINT{x, y}); });
        return;
    }
}

// Takes SDL's queued events; an X11 message is valid only until the next one is taken.
void SdlScreen::Collect() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Pending p{e};
        if (e.type == SDL_SYSWMEVENT) {
            unsigned long gone = 0;
            if (DestroyedWindowOf(e.syswm.msg, &gone)) {
                LoseWindow(gone);
                continue;
            }
            p.pointer = PointerEventOf(e.syswm.msg, &p.root);
            if (!p.pointer && !PlacedWindowOf(e.syswm.msg, &p.placed))
                continue;
            p.event.syswm.msg = nullptr;
        }
        pending_.push_back(p);
    }
}

// Where the pointer is now (drops do not say).
POINT SdlScreen::PointerOnScreen() {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    return POINT{gx, gy};
}

void SdlScreen::MoveTo(POINT pt, std::vector<Action>& out) {
    pointer_ = pt;
    out.push_back([pt] { user::InputMouseMove(pt); });
}

// A press or release (SDL's button numbers, wheel notches included); one somewhere the pointer was not seen
// to move to brings the move first.
void SdlScreen::Button(int sdlButton, bool down, POINT pt, std::vector<Action>& out) {
    if (pt.x != pointer_.x || pt.y != pointer_.y)
        MoveTo(pt, out);
    user::MouseButton button;
    if (sdlButton == SDL_BUTTON_LEFT)
        button = user::MouseButton::Left;
    else if (sdlButton == SDL_BUTTON_RIGHT)
        button = user::MouseButton::Right;
    else if (sdlButton == SDL_BUTTON_MIDDLE)
        button = user::MouseButton::Middle;
    else
        return;
    out.push_back([button, down, pt] { user::InputMouseButton(button, down, pt); });
}

// The first character of the text event at the front of the queue; the event goes once it is used up
// (or broken).
char32_t SdlScreen::TakeCharacter() {
    char* text = pending_.front().event.text.text;
    int used = 0;
    char32_t c = FirstCharacter(text, &used);
    if (used)
        std::memmove(text, text + used, std::strlen(text + used) + 1);
    if (!used || !text[0])
        pending_.pop_front();
    return c;
}

// A click into a window of ours while the keyboard is with none of them (a window that had it went, and no
// window manager gave it to another) takes the keyboard there.
void SdlScreen::FocusOnPress(unsigned long xid) {
    for (auto& [h, s] : surfaces_)
        if (s.xid == xid && s.window && s.takesFocus && !Ours(X11InputFocus(s.window)))
            GiveX11InputFocus(s.window);
}

void SdlScreen::Pump(int timeoutMs) {
    std::vector<Action> actions;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        std::vector<Action> asked;
        asked.swap(deferred_);
        for (Action& a : asked)
            a();
        for (auto& [h, s] : surfaces_)
            Flush(s);
        if (pending_.empty() && timeoutMs > 0)
            SDL_WaitEventTimeout(nullptr, timeoutMs);
        Collect();
        for (HWND top : closedByServer_)
            actions.push_back([top] { user::InputCloseRequest(top); });
        closedByServer_.clear();
        while (!pending_.empty() && Translate(actions)) {
        }
    }
    // Outside the lock: input runs window procedures, which present again.
    for (Action& a : actions)
        a();
}

bool SdlScreen::Translate(std::vector<Action>& out) {
    Pending front = pending_.front();
    const SDL_Event& e = front.event;
    if (e.type != SDL_TEXTINPUT) // text is taken a character at a time
        pending_.pop_front();
    switch (e.type) {
    case SDL_SYSWMEVENT: {
        if (!front.pointer) {
            FollowPlace(front.placed, out);
            break;
        }
        // X11's pointer events (SDL's own are left aside there).
        RootPointer root = front.root;
        POINT pt{root.x, root.y};
        if (root.kind == RootPointer::Press)
            FocusOnPress(root.window);
        if (root.kind != RootPointer::Move) {
            // X11 numbers left, middle, right as SDL does.
            Button(root.button, root.kind == RootPointer::Press, pt, out);
            break;
        }
        if (!pending_.empty() && pending_.front().pointer && pending_.front().root.kind == RootPointer::Move)
            break; // merged with the next
        if (pt.x == pointer_.x && pt.y == pointer_.y)
            break;
        MoveTo(pt, out);
        return false;
    }
    case SDL_MOUSEMOTION: {
        // Moves are merged, as the platform's queue merges them, and end the batch: a program that moves
        // its window as the pointer moves must see each move before the next is placed on the window.
        if (!pending_.empty() && pending_.front().event.type == SDL_MOUSEMOTION)
            break;
        // With a button held X11's own events place the pointer (a dragged window moves under it); a
        // pointer that only hovers reaches X11's events of a window just once, as it enters, so SDL's
        // moves carry it over menus and the like.
        if (rootEvents_ && e.motion.state != 0)
            break;
        POINT pt = ToScreen(e.motion.windowID, e.motion.x, e.motion.y);
        if (rootEvents_ && pt.x == pointer_.x && pt.y == pointer_.y)
            break;
        MoveTo(pt, out);
        return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!rootEvents_)
            Button(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(e.button.windowID, e.button.x, e.button.y),
                   out);
        break;
    case SDL_MOUSEWHEEL: {
        // One notch is WHEEL_DELTA; finer wheels report parts of a notch.
        double notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        int delta = static_cast<int>(std::lround(notches * kWheelDelta));
        POINT pt = rootEvents_ ? pointer_ : ToScreen(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY);
        if (delta)
            out.push_back([delta, pt] { user::InputMouseWheel(delta, pt); });
        break;
    }
    case SDL_KEYDOWN: {
        // The text a press types comes as the next event.
        bool paired = !pending_.empty() && pending_.front().event.type == SDL_TEXTINPUT;
        char32_t text = paired ? TakeCharacter() : 0;
        TranslateKey(e.key, text, out);
        return !text;
    }
    case SDL_KEYUP:
        TranslateKey(e.key, 0, out);
        break;
    case SDL_TEXTINPUT: {
        // Text without a key of its own (an input method): each character as a typed character.
        char32_t c = TakeCharacter();
        if (!c)
            break;
        out.push_back([c] {
            user::InputKey(kPacketKey, true, c);
            user::InputKey(kPacketKey, false);
        });
        return false;
    }
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window, out);
        break;
    case SDL_DROPBEGIN:
        dropped_.clear();
        break;
    case SDL_DROPFILE:
        if (e.drop.file)
            dropped_.push_back(e.drop.file);
        SDL_free(e.drop.file);
        break;
    case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
    case SDL_DROPCOMPLETE:
        if (!dropped_.empty()) {
            POINT pt = PointerOnScreen();
            out.push_back([pt, files = std::move(dropped_)] { user::InputDropFiles(pt, files); });
            dropped_.clear();
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        ResetTextures(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        ResetTextures(true);
        break;
    default:
        break;
    }
    return true;
}

void SdlScreen::TranslateKey(const SDL_KeyboardEvent& key, char32_t text, std::vector<Action>& out) {
    bool down = key.state == SDL_PRESSED;
    SDL_Keycode sym = key.keysym.sym;
    UINT vk = VirtualKeyFromSdl(sym, key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0);
    if (!vk) {
        // A key the platform has no code for (a letter of another layout the screen did not place)
        // still types its text.
        if (down && text)
            out.push_back([text] {
                user::InputKey(kPacketKey, true, text);
                user::InputKey(kPacketKey, false);
            });
        return;
    }
    if (sym == SDLK_LCTRL || sym == SDLK_RCTRL)
        ctrlDown_ = down;
    if (sym == SDLK_RALT || sym == SDLK_MODE) {
        rightAltDown_ = down;
        if (!down && altGrCtrl_) {
            altGrCtrl_ = false;
            out.push_back([] { user::InputKey(VK_MENU, false); });
            out.push_back([] { user::InputKey(VK_CONTROL, false); });
            return;
        }
    }
    if (down && !text)
        text = ControlCharacter(vk, ctrlDown_);
    // A character typed with the right Alt key is a third-level character (AltGr); the platform reports
    // that key as Ctrl+Alt, so the character is ordinary typing and not a menu shortcut.
    if (down && text >= 0x20 && rightAltDown_ && !ctrlDown_ && !altGrCtrl_) {
        altGrCtrl_ = true;
        out.push_back([] { user::InputKey(VK_CONTROL, true); });
    }
    // What a key types is the screen's text, as the keyboard layout makes it (Shift+Ä is Ä, whatever
    // key code the key has); a press without text types nothing of its own, unless Ctrl or Alt is
    // held, whose letters the window system spells itself (menu mnemonics, shortcuts).
    if (down && !text && !(key.keysym.mod & (KMOD_CTRL | KMOD_LALT)))
        text = user::kTypesNothing;
    out.push_back([vk, down, text] { user::InputKey(vk, down, text); });
}

// A window said to have the keyboard while the server has given it to another window of ours since.
bool SdlScreen::StaleFocus(Surface& s) {
    if (!rootEvents_ || !s.window)
        return false;
    const unsigned long now = X11InputFocus(s.window);
    return now != s.xid && Ours(now);
}

void SdlScreen::TranslateWindowEvent(const SDL_WindowEvent& e, std::vector<Action>& out) {
    HWND top = WindowOf(e.windowID);
    Surface* s = Find(top);
    if (!s)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!s->minimized)
            out.push_back([top] { user::InputMinimizeRequest(top, true); });
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (s->minimized)
            out.push_back([top] { user::InputMinimizeRequest(top, false); });
        [[fallthrough]];
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        if (s->shown)
            Draw(*s);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The keyboard may have moved on to another of our windows since (the program activated two
        // windows in a row, a progress window and an error box): acting on the old word would take the
        // activation back, and the word of that would take it back again, for ever.
        if (StaleFocus(*s))
            break;
        out.push_back([top] { user::InputFocus(top, true); });
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back([top] { user::InputFocus(top, false); });
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back([top] { user::InputCloseRequest(top); });
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Resized from outside (a tool, or a window manager that ignores the size hints): the window
        // keeps the size the program gave it, a few times over, so that no fight with a window manager
        // that insists goes on for ever; meanwhile its picture fills it.
        if ((e.data1 != s->rect.right - s->rect.left || e.data2 != s->rect.bottom - s->rect.top) &&
            s->sizeRestores < 3) {
            ++s->sizeRestores;
            SDL_SetWindowSize(s->window, std::max<int>(1, s->rect.right - s->rect.left),
                              std::max<int>(1, s->rect.bottom - s->rect.top));
        }
        if (s->shown)
            Draw(*s);
        break;
    default:
        break;
    }
}

} // namespace tlx::display
