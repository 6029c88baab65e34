/*
 * Runs a private D-Bus daemon and plays both desktop roles of the status-notifier protocol against
 * it. PrivateBus starts the daemon, reads its address from a pipe and points the environment at
 * it. StandInWatcher then owns the watcher name on that address and serves calls on its own
 * thread, which shares a locked State with the test's thread. HostCalls opens a separate
 * connection and blocks on calls to an item. The bus must be up before the other two are built,
 * and each reports a failed start through ok() instead of throwing.
 */
#include "tests/platform/user/StatusBus.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace tlx::test {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Bounds each blocking call that GetProperty and HostCalls::Call make.
constexpr int kTimeoutMs = 2000;

// Escapes a value for use in a D-Bus address, so a space becomes %20: "/tmp/tlx tray.Ab12Cd/bus"
// turns into "/tmp/tlx%20tray.Ab12Cd/bus". Gives an empty string when libdbus runs out of memory.
std::string Escaped(const std::string& value) {
    char* e = dbus_address_escape_value(value.c_str());
    std::string out = e ? e : "";
    dbus_free(e);
    return out;
}

// Keeps "was unset" apart from "was set to an empty value", which the saved string alone could not
// tell.
void Restore(const char* name, bool had, const std::string& old) {
    if (had)
        setenv(name, old.c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

// Every early return leaves m_address empty, so ok() is false. The destructor still removes
// whatever was made by then, the folder and perhaps the process.
PrivateBus::PrivateBus(bool viaRuntimeDir) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/tlx tray.XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_folder = pattern;
    const std::string socket = m_folder + "/bus";
    const std::string config = m_folder + "/bus.conf";
    {
        // The block closes the stream, which puts the whole configuration on disk before the
        // daemon reads it.
        std::ofstream c(config);
        c << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig><type>session</type><listen>unix:path="
          << Escaped(socket)
          << "</listen><auth>EXTERNAL</auth>"
             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    }
    // The daemon inherits the write end and prints its address there; the descriptor number goes
    // in as an argument.
    int out[2];
    if (pipe(out) != 0)
        return;
    const std::string configArg = "--config-file=" + config;
    const std::string printArg = "--print-address=" + std::to_string(out[1]);
    // With --nofork the spawned pid stays the daemon's own, which the destructor needs for kill
    // and waitpid.
    const char* argv[] = {"dbus-daemon", "--nofork", configArg.c_str(), printArg.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "dbus-daemon", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    m_pid = pid;
    // Once this copy is closed the daemon holds the only write end, so a daemon that exits early
    // gives end of file instead of a wait for the timeout.
    close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c;
    // Reads byte by byte up to the newline. The 5000 ms limit applies to each wait, not to the
    // whole line.
    while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    if (line.empty())
        return;

    // The values are copied into strings before any setenv, because changing the environment may
    // invalidate the pointers getenv returned.
    const char* oldAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    m_hadAddress = oldAddress != nullptr;
    m_hadRuntime = oldRuntime != nullptr;
    m_oldAddress = oldAddress ? oldAddress : "";
    m_oldRuntime = oldRuntime ? oldRuntime : "";
    // The address variable takes precedence, so it must be unset before clients fall back to "bus"
    // in the runtime folder. That is why the socket has that name.
    if (viaRuntimeDir) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    }
    // Set last: the destructor takes a non-empty address as the sign that the environment was
    // changed and has to be restored.
    m_address = line;
}

PrivateBus::~PrivateBus() {
    if (!m_address.empty()) {
        Restore("DBUS_SESSION_BUS_ADDRESS", m_hadAddress, m_oldAddress);
        Restore("XDG_RUNTIME_DIR", m_hadRuntime, m_oldRuntime);
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Reaps the child, and also makes sure the daemon has ended before its folder is removed.
        waitpid(m_pid, &status, 0);
    }
    if (!m_folder.empty()) {
        // The error_code overload keeps a file system error from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// ---------------------------------------------------------------------------------------------------------

struct StandInWatcher::State {
    // Guards items, registrations, signals and host, which the bus thread and the test's thread
    // both use. The two flags are atomic, so the loop can poll them without it.
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> items; // service, the owner that registered it
    std::vector<std::string> registrations, signals;
    bool host = true;
    std::atomic<bool> stop{false}, hostChanged{false};
    DBusConnection* conn = nullptr;
    std::thread thread;

    // Takes over the reply and releases it whether or not it was sent. A caller that asked for no
    // reply gets none.
    void Reply(DBusMessage* call, DBusMessage* reply) {
        if (reply && !dbus_message_get_no_reply(call))
            dbus_connection_send(conn, reply, nullptr);
        if (reply)
            dbus_message_unref(reply);
    }

    // Builds the answer to a Get as one variant, or an error for an unknown name. The caller owns
    // the result; Handle passes it straight to Reply.
    DBusMessage* Property(DBusMessage* call, const char* name) {
        DBusMessage* reply = dbus_message_new_method_return(call);
        DBusMessageIter it, v, a;
        dbus_message_iter_init_append(reply, &it);
        std::lock_guard<std::mutex> g(lock);
        if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) {
            // libdbus reads a 32-bit dbus_bool_t through the pointer, so the address of a C++ bool
            // would not do.
            dbus_bool_t b = host;
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
        } else if (std::strcmp(name, "ProtocolVersion") == 0) {
            dbus_int32_t version = 0;
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "i", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &version);
        } else if (std::strcmp(name, "RegisteredStatusNotifierItems") == 0) {
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "as", &v);
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &a);
            for (auto& item : items) {
                const char* s = item.first.c_str();
                dbus_message_iter_append_basic(&a, DBUS_TYPE_STRING, &s);
            }
            // Containers close from the inside out: the array here, the variant after the
            // branches.
            dbus_message_iter_close_container(&v, &a);
        } else {
            dbus_message_unref(reply);
            return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, name);
        }
        dbus_message_iter_close_container(&it, &v);
        return reply;
    }

    void Handle(DBusMessage* m) {
        const int type = dbus_message_get_type(m);
        if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
            if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
                const char *name = nullptr, *from = nullptr, *to = nullptr;
                // An empty new owner means the name has left the bus. An item goes when either its
                // service name or the connection that registered it disappears, so one registered
                // as "org.test.Item" by ":1.7" is dropped on the loss of either.
                if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from,
                                          DBUS_TYPE_STRING, &to, DBUS_TYPE_INVALID) &&
                    !*to) {
                    std::lock_guard<std::mutex> g(lock);
                    std::erase_if(items, [&](auto& item) { return item.first == name || item.second == name; });
                }
            } else if (dbus_message_has_interface(m, "org.kde.StatusNotifierItem")) {
                std::lock_guard<std::mutex> g(lock);
                signals.push_back(dbus_message_get_member(m));
            }
            return;
        }
        if (type != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return;
        const char* member = dbus_message_get_member(m);
        if (dbus_message_is_method_call(m, kWatcher, "RegisterStatusNotifierItem")) {
            // Points into the message, which Run releases only after Handle returns, so it is
            // still valid for the signal below.
            const char* service = nullptr;
            if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID)) {
                Reply(m, dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "service"));
                return;
            }
            {
                // The lock covers only the two lists and is released before anything is sent. A
                // service that registers twice is listed twice.
                std::lock_guard<std::mutex> g(lock);
                registrations.push_back(service);
                items.emplace_back(service, dbus_message_get_sender(m));
            }
            Reply(m, dbus_message_new_method_return(m));
            DBusMessage* s = dbus_message_new_signal(kWatcherPath, kWatcher, "StatusNotifierItemRegistered");
            dbus_message_append_args(s, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
            dbus_connection_send(conn, s, nullptr);
            dbus_message_unref(s);
        } else if (dbus_message_is_method_call(m, DBUS_INTERFACE_PROPERTIES, "Get")) {
            const char *iface = nullptr, *name = nullptr;
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
                Reply(m, Property(m, name));
            else
                Reply(m, dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "Get"));
        } else {
            Reply(m, dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, member ? member : ""));
        }
    }

    // Waits at most 20 ms for traffic, so stop and hostChanged are noticed soon even on a quiet
    // bus. The loop also ends when the connection is lost.
    void Run() {
        while (!stop && dbus_connection_read_write(conn, 20)) {
            while (DBusMessage* m = dbus_connection_pop_message(conn)) {
                Handle(m);
                dbus_message_unref(m);
            }
            // The flag is cleared before host is read, so a change in between causes another pass.
            // Changes that fall within one pass merge: off then on again announces only
            // StatusNotifierHostRegistered.
            if (hostChanged.exchange(false)) {
                bool now;
                {
                    std::lock_guard<std::mutex> g(lock);
                    now = host;
                }
                DBusMessage* s = dbus_message_new_signal(
                    kWatcherPath, kWatcher, now ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered");
                dbus_connection_send(conn, s, nullptr);
                dbus_message_unref(s);
            }
            // Replies and signals are only queued so far; this writes them out before the next
            // wait.
            dbus_connection_flush(conn);
        }
    }
};

// On failure conn is back to null and no thread runs, so ok() is false and the destructor has
// nothing to join or close.
StandInWatcher::StandInWatcher(const std::string& address, bool hostRegistered) : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    s.host = hostRegistered;
    DBusError error;
    dbus_error_init(&error);
    // A private connection, because the destructor closes it, which is not allowed on a shared
    // one.
    s.conn = dbus_connection_open_private(address.c_str(), &error);
    if (!s.conn || !dbus_bus_register(s.conn, &error)) {
        dbus_error_free(&error);
        if (s.conn) {
            dbus_connection_close(s.conn);
            dbus_connection_unref(s.conn);
            s.conn = nullptr;
        }
        return;
    }
    // dbus_bus_register turns exit-on-disconnect on, so this must follow it; otherwise the end of
    // the bus would end the test process.
    dbus_connection_set_exit_on_disconnect(s.conn, FALSE);
    // Broadcast signals reach only connections with a matching rule. The rules are sent before the
    // name is requested, so they are in force by the time an item can find the watcher.
    dbus_bus_add_match(s.conn, "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged'", nullptr);
    dbus_bus_add_match(s.conn, "type='signal',interface='org.kde.StatusNotifierItem'", nullptr);
    // Without queueing, a name that already has an owner fails at once instead of leaving this
    // watcher waiting in line.
    if (dbus_bus_request_name(s.conn, kWatcher, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        dbus_error_free(&error);
        dbus_connection_close(s.conn);
        dbus_connection_unref(s.conn);
        s.conn = nullptr;
        return;
    }
    // The captured reference stays valid because State lives on the heap and the destructor joins
    // the thread before releasing it.
    s.thread = std::thread([&s] { s.Run(); });
}

StandInWatcher::~StandInWatcher() {
    State& s = *m_state;
    // The thread is stopped and joined before the connection is closed, since Run uses it until
    // its last pass.
    s.stop = true;
    if (s.thread.joinable())
        s.thread.join();
    if (s.conn) {
        dbus_connection_close(s.conn); // the name leaves the bus with the connection
        dbus_connection_unref(s.conn);
    }
}

bool StandInWatcher::ok() const {
    return m_state->conn != nullptr;
}

std::vector<std::string> StandInWatcher::Registered() const {
    // The caller gets a copy made under the lock, as the bus thread may change the list at any
    // moment.
    std::lock_guard<std::mutex> g(m_state->lock);
    std::vector<std::string> out;
    for (auto& item : m_state->items)
        out.push_back(item.first);
    return out;
}

std::vector<std::string> StandInWatcher::Registrations() const {
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->registrations;
}

std::vector<std::string> StandInWatcher::ItemSignals() const {
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->signals;
}

void StandInWatcher::SetHostRegistered(bool registered) {
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->host = registered;
    }
    // Raised after host is written, so the thread finds the new value when it sees the flag. The
    // thread sends the signal itself, which leaves sending on conn to it alone.
    m_state->hostChanged = true;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

DBusConnection* Conn(void* p) {
    return static_cast<DBusConnection*>(p);
}

// The reply to a Get of the item's property, or null.
DBusMessage* GetProperty(DBusConnection* conn, const std::string& service, const char* property) {
    DBusMessage* call =
        dbus_message_new_method_call(service.c_str(), "/StatusNotifierItem", DBUS_INTERFACE_PROPERTIES, "Get");
    const char* iface = "org.kde.StatusNotifierItem";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    // Null on a timeout or an error reply. Otherwise the caller owns the reply and must release
    // it.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn, call, kTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    return reply;
}

// Another type yields a marker text, so a comparison in a test fails readably. The iterator is not
// advanced; the caller steps on.
std::string ReadString(DBusMessageIter* it) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING)
        return "<not a string>";
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return s;
}

// Reads an array of (width, height, bytes) structures; anything but an array gives an empty list.
// The loop ends when the array iterator no longer stands on a structure.
std::vector<Pixmap> ReadPixmaps(DBusMessageIter* it) {
    std::vector<Pixmap> out;
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY)
        return out;
    DBusMessageIter array;
    dbus_message_iter_recurse(it, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        DBusMessageIter entry, bytes;
        dbus_message_iter_recurse(&array, &entry);
        Pixmap p;
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&entry, &v);
        p.width = v;
        dbus_message_iter_next(&entry);
        dbus_message_iter_get_basic(&entry, &v);
        p.height = v;
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &bytes);
        const unsigned char* data = nullptr;
        int n = 0;
        // The data pointer leads into the message, so the bytes are copied before the caller
        // releases the reply.
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        p.bytes.assign(data, data + n);
        out.push_back(std::move(p));
        dbus_message_iter_next(&array);
    }
    return out;
}

// The variant inside a Get reply.
bool Variant(DBusMessage* reply, DBusMessageIter* value) {
    // The checks run left to right, so a null reply stops at the first. On success the value
    // iterator points into the reply, which must outlive its use.
    DBusMessageIter it;
    if (!reply || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&it, value);
    return true;
}

} // namespace

HostCalls::HostCalls(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* conn = dbus_connection_open_private(address.c_str(), &error);
    if (conn && dbus_bus_register(conn, &error)) {
        dbus_connection_set_exit_on_disconnect(conn, FALSE);
        m_conn = conn;
    } else if (conn) {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
    dbus_error_free(&error);
}

HostCalls::~HostCalls() {
    if (m_conn) {
        dbus_connection_close(Conn(m_conn));
        dbus_connection_unref(Conn(m_conn));
    }
}

// The reply is released only after the text has been copied out of it. "<error>" means no usable
// reply, "<not a string>" a value of another type.
std::string HostCalls::String(const std::string& service, const char* property) {
    DBusMessage* reply = GetProperty(Conn(m_conn), service, property);
    DBusMessageIter v;
    std::string out = Variant(reply, &v) ? ReadString(&v) : "<error>";
    if (reply)
        dbus_message_unref(reply);
    return out;
}

// An empty list stands for a failed call as well as for a property without pixmaps.
std::vector<Pixmap> HostCalls::Pixmaps(const std::string& service, const char* property) {
    DBusMessage* reply = GetProperty(Conn(m_conn), service, property);
    DBusMessageIter v;
    std::vector<Pixmap> out;
    if (Variant(reply, &v))
        out = ReadPixmaps(&v);
    if (reply)
        dbus_message_unref(reply);
    return out;
}

bool HostCalls::Tip(const std::string& service, ToolTip* out) {
    DBusMessage* reply = GetProperty(Conn(m_conn), service, "ToolTip");
    DBusMessageIter v, tip;
    bool ok = Variant(reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRUCT;
    if (ok) {
        // The reads below take the fields in a fixed order without checking the structure, so its
        // full signature has to match first. On a mismatch *out stays untouched.
        char* signature = dbus_message_iter_get_signature(&v);
        ok = signature && std::strcmp(signature, "(sa(iiay)ss)") == 0;
        dbus_free(signature);
    }
    if (ok) {
        dbus_message_iter_recurse(&v, &tip);
        out->iconName = ReadString(&tip);
        dbus_message_iter_next(&tip);
        out->pixmaps = ReadPixmaps(&tip);
        dbus_message_iter_next(&tip);
        out->title = ReadString(&tip);
        dbus_message_iter_next(&tip);
        out->description = ReadString(&tip);
    }
    if (reply)
        dbus_message_unref(reply);
    return ok;
}

bool HostCalls::Call(const std::string& service, const char* method, int x, int y) {
    DBusMessage* call =
        dbus_message_new_method_call(service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", method);
    dbus_int32_t dx = x, dy = y;
    dbus_message_append_args(call, DBUS_TYPE_INT32, &dx, DBUS_TYPE_INT32, &dy, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(Conn(m_conn), call, kTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (reply)
        dbus_message_unref(reply);
    return reply != nullptr;
}

bool HostCalls::HasOwner(const std::string& name) {
    DBusError error;
    dbus_error_init(&error);
    // A failed query counts as no owner.
    const bool has = dbus_bus_name_has_owner(Conn(m_conn), name.c_str(), &error);
    dbus_error_free(&error);
    return has;
}

} // namespace tlx::test
