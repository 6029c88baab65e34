// A desktop's status-notifier side for tests: a private session bus, a stand-in watcher that records the
// items registered with it, and a host's calls on an item (its properties, its methods).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tlx::test {

// A session bus of its own (dbus-daemon) listening on "<scratch folder>/bus"; the scratch folder's
// name holds a space. While it lives the process's environment points at it, either through
// DBUS_SESSION_BUS_ADDRESS or, with `viaRuntimeDir`, through XDG_RUNTIME_DIR alone.
class PrivateBus {
public:
    explicit PrivateBus(bool viaRuntimeDir = false);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool ok() const { return !m_address.empty(); }
    const std::string& address() const { return m_address; }

private:
    std::string m_folder, m_address, m_oldAddress, m_oldRuntime;
    bool m_hadAddress = false, m_hadRuntime = false;
    int m_pid = -1;
};

// Owns "org.kde.StatusNotifierWatcher" on its own connection and thread while it lives.
class StandInWatcher {
public:
    StandInWatcher(const std::string& address, bool hostRegistered = true);
    ~StandInWatcher();
    bool ok() const;
    // The services registered with RegisterStatusNotifierItem whose name is still on the bus.
    std::vector<std::string> Registered() const;
    // Every registration call, in order (also those of services gone since).
    std::vector<std::string> Registrations() const;
    // The items' signals seen so far ("NewToolTip", ...).
    std::vector<std::string> ItemSignals() const;
    // A host comes (StatusNotifierHostRegistered) or goes.
    void SetHostRegistered(bool registered);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

struct Pixmap {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
};
struct ToolTip {
    std::string iconName;
    std::vector<Pixmap> pixmaps;
    std::string title, description;
};

// A host's blocking calls on items (each answered within two seconds, or failed).
class HostCalls {
public:
    explicit HostCalls(const std::string& address);
    ~HostCalls();
    HostCalls(const HostCalls&) = delete;
    HostCalls& operator=(const HostCalls&) = delete;
    bool ok() const { return m_conn != nullptr; }
    // A string property of the item's org.kde.StatusNotifierItem interface; "<error>" when it fails.
    std::string String(const std::string& service, const char* property);
    std::vector<Pixmap> Pixmaps(const std::string& service, const char* property);
    bool Tip(const std::string& service, ToolTip* out);
    // Calls Activate, SecondaryActivate or ContextMenu; true on a reply without error.
    bool Call(const std::string& service, const char* method, int x, int y);
    bool HasOwner(const std::string& name);

private:
    void* m_conn = nullptr;
};

} // namespace tlx::test
