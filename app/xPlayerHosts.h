// xPlayerHosts: the host dialogs a media player drives. Each host window is subclassed once; its
// messages reach the player's handler before the host's own procedure, the player's control
// messages go to the same control of every host, and a host leaves by itself when its window is
// destroyed. The control block names the eleven transport controls by id.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/CString.h"
#include "platform/user/User.h"

#include <initializer_list>

class xPlayerHosts {
public:
    // Indices of the control block.
    enum {
        Play,
        Stop,
        Pause,
        Forward,
        Back,
        Slider,
        PositionText,
        DurationText,
        Mute,
        VolumeUp,
        VolumeDown,
        ControlCount
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        // A message of an attached host, before the host's own procedure.
        virtual void OnHostMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    };

    explicit xPlayerHosts(Handler* handler) : m_pHandler(handler), m_mapHosts(10) {}
    // The hosts still attached get their own procedures back.
    ~xPlayerHosts();
    xPlayerHosts(const xPlayerHosts&) = delete;
    xPlayerHosts& operator=(const xPlayerHosts&) = delete;

    void SetControls(const int ids[ControlCount]);
    int GetControl(int index) const { return index >= 0 && index < ControlCount ? m_ids[index] : 0; }
    // Subclasses the host unless it is attached already (or null); true when it was added.
    bool AddHost(HWND host);
    bool HasHost(HWND host) { return host && m_mapHosts.Find(host) != nullptr; }
    int GetHostCount() const { return m_mapHosts.GetCount(); }

    // Sends the message to the control in every host, in attach order; the last answer.
    LRESULT Send(int index, UINT message, WPARAM wParam, LPARAM lParam);
    void SetText(int index, LPCSTR text);
    // Enables or disables the controls in every host; a control id of 0 ends the list.
    void Enable(std::initializer_list<int> indices, bool enable);

private:
    static LRESULT CALLBACK HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach(HWND host);

    Handler* m_pHandler;
    int m_ids[ControlCount] = {};
    xMap<HWND, HWND, WNDPROC, WNDPROC> m_mapHosts; // host -> its previous procedure
};

// A time in 100-ns units as "%02d:%02d:%02d.%02d": hours (not wrapped at a day), minutes, seconds
// and hundredths.
CString PlayerTimeText(LONGLONG time);
