// Tray icons as status-notifier items on the D-Bus session bus (libdbus).
//
// Each item has a connection of its own that owns "org.kde.StatusNotifierItem-<pid>-<n>" and serves the
// object /StatusNotifierItem. The item registers that name with the watcher "org.kde.StatusNotifierWatcher",
// registers again whenever a new watcher takes the watcher's name (NameOwnerChanged), and counts as shown
// while the watcher holds it and says a host is there (IsStatusNotifierHostRegistered). Taking an item off
// closes its connection: its name leaves the bus and the watcher drops it.
//
// One thread owns every connection. Callers queue requests and wake it through an eventfd; it polls that
// and the connections' sockets, and sends only asynchronous calls, whose replies it meets in its loop.
#include "platform/user/StatusNotifier.h"

#include "platform/user/ShellApi.h"
#include "platform/user/UserMessages.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tlx::user {

namespace {

// Publishes icons on the session bus and turns a host's clicks into tray events for the icon's
// window. The public functions only post requests to Link, whose thread applies them, keeps one
// Export per icon and runs the libdbus callbacks. OnItemCall answers hosts, while OnBusMessage
// follows the watcher and sets the flags that Recount folds into one atomic value for
// NotifierHeld. Because the exports belong to that thread alone, only the request queue and the
// start and finish flags need the lock. An item's data must be stored before its connection
// registers or signals, since hosts read it back through the properties.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher"; // its bus name and its interface
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";

// Hosts may rely on this description, so it has to agree with kItemProperties and with the members
// OnItemCall answers; a new property or method needs an entry here as well.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
    "  <signal name=\"NewTitle\"/>\n"
    "  <signal name=\"NewIcon\"/>\n"
    "  <signal name=\"NewToolTip\"/>\n"
    "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "  <method name=\"Get\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
    "  <method name=\"GetAll\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

// One item on the bus.
struct Export {
    // Its hwnd and id together are the key by which later requests find this export.
    NotifierItem item;
    // Null when connecting failed or the bus went away. The export then stays in the list, still
    // takes updates, and Send discards what it would have sent.
    DBusConnection* conn = nullptr;
    std::string name;
    // Zero means that no reply is awaited, as libdbus does not hand out zero as a serial.
    dbus_uint32_t registerSerial = 0, hostSerial = 0; // calls whose reply is awaited
    bool registered = false;                          // the watcher took the item
    bool hostShown = false;                           // ... and says a host shows items
};

// Publish uses all fields, Withdraw only the item's hwnd and id, and Quit none.
struct Request {
    enum Kind { Publish, Withdraw, Quit } kind;
    NotifierItem item;
    std::string address;
};

// Accepts null because a D-Bus call may come without an interface; null equals nothing, not even
// another null.
bool Same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// Takes over the caller's reference and drops it even when there is no connection. A null message
// is accepted, so results of the message constructors can be passed straight in. The flush writes
// the message out now rather than leaving it queued while the thread sleeps in poll.
void Send(Export& e, DBusMessage* m, dbus_uint32_t* serial = nullptr) {
    if (!m)
        return;
    if (e.conn) {
        dbus_connection_send(e.conn, m, serial);
        dbus_connection_flush(e.conn);
    }
    dbus_message_unref(m);
}

void AppendString(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// a(iiay): the icon's picture, or none.
void AppendPixmaps(DBusMessageIter* it, const NotifierItem* item) {
    // The array is opened and closed even without a picture, because the signature demands one; it
    // is then simply empty. A picture counts only if its bytes match its size, so 16 by 16 needs
    // exactly 16 * 16 * 4 = 1024. Widening to size_t first keeps that product from overflowing an
    // int.
    DBusMessageIter array, entry, bytes;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
    if (item && item->width > 0 && item->height > 0 &&
        item->argb.size() == static_cast<size_t>(item->width) * item->height * 4) {
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t w = item->width, h = item->height;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &w);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &h);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING, &bytes);
        const unsigned char* data = item->argb.data();
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(item->argb.size()));
        dbus_message_iter_close_container(&entry, &bytes);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(it, &array);
}

std::string ProgramId() {
    return program_invocation_short_name ? program_invocation_short_name : "";
}

// The signature describes the content of the variant and must match exactly what append writes, or
// libdbus rejects the message.
struct Property {
    const char* name;
    const char* signature;
    void (*append)(DBusMessageIter*, const NotifierItem&);
};

// Get and GetAll both read this table, so an entry added here is served by both.
const Property kItemProperties[] = {
    {"Category", "s", [](DBusMessageIter* it, const NotifierItem&) { AppendString(it, "ApplicationStatus"); }},
    {"Id", "s", [](DBusMessageIter* it, const NotifierItem&) { AppendString(it, ProgramId()); }},
    {"Title", "s", [](DBusMessageIter* it, const NotifierItem& item) { AppendString(it, item.title); }},
    {"Status", "s", [](DBusMessageIter* it, const NotifierItem&) { AppendString(it, "Active"); }},
    {"IconName", "s", [](DBusMessageIter* it, const NotifierItem&) { AppendString(it, ""); }},
    {"IconPixmap", "a(iiay)", [](DBusMessageIter* it, const NotifierItem& item) { AppendPixmaps(it, &item); }},
    {"ToolTip", "(sa(iiay)ss)",
     [](DBusMessageIter* it, const NotifierItem& item) {
         // The four parts are icon name, pictures, title and text. Only the title is filled, which
         // is why a changed title also makes Update announce a new tooltip.
         DBusMessageIter tip;
         dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &tip);
         AppendString(&tip, "");
         AppendPixmaps(&tip, nullptr);
         AppendString(&tip, item.title);
         AppendString(&tip, "");
         dbus_message_iter_close_container(it, &tip);
     }},
    {"ItemIsMenu", "b",
     [](DBusMessageIter* it, const NotifierItem&) {
         // D-Bus booleans are read from a 32-bit dbus_bool_t; the address of a C++ bool would make
         // libdbus read past it.
         dbus_bool_t no = FALSE;
         dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &no);
     }},
};

// The parent iterator must not be used between opening and closing the variant, so append receives
// the inner one.
void AppendVariant(DBusMessageIter* it, const Property& p, const NotifierItem& item) {
    DBusMessageIter variant;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, p.signature, &variant);
    p.append(&variant, item);
    dbus_message_iter_close_container(it, &variant);
}

// An empty interface name matches too, as the D-Bus specification lets a caller leave it open. The
// reply belongs to the caller, which passes it to Send.
DBusMessage* GetProperty(DBusMessage* call, const NotifierItem& item) {
    const char* iface = nullptr;
    const char* name = nullptr;
    if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "Get takes an interface and a name");
    if (*iface == 0 || Same(iface, kItemInterface))
        for (const Property& p : kItemProperties)
            if (Same(name, p.name)) {
                DBusMessage* reply = dbus_message_new_method_return(call);
                DBusMessageIter it;
                dbus_message_iter_init_append(reply, &it);
                AppendVariant(&it, p, item);
                return reply;
            }
    return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
}

DBusMessage* GetAllProperties(DBusMessage* call, const NotifierItem& item) {
    const char* iface = nullptr;
    if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID))
        return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "GetAll takes an interface");
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it, dict, entry;
    dbus_message_iter_init_append(reply, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // A foreign interface is no error here: the caller gets an empty dictionary.
    if (*iface == 0 || Same(iface, kItemInterface))
        for (const Property& p : kItemProperties) {
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            AppendString(&entry, p.name);
            AppendVariant(&entry, p, item);
            dbus_message_iter_close_container(&dict, &entry);
        }
    dbus_message_iter_close_container(&it, &dict);
    return reply;
}

// What the desktop's tray reports to the icon's window: a double click for an activation, a right
// click for the menu. The cursor stands where the host says the user clicked, as it does over a tray.
void Deliver(const NotifierItem& item, const char* method, dbus_int32_t x, dbus_int32_t y) {
    // A position of 0, 0 is taken as no position given and leaves the cursor where it is.
    if (x || y)
        SetCursorPos(x, y);
    if (Same(method, "Activate")) {
        // The full sequence of a double click, so that a window waiting for any one of these
        // messages sees it in its usual order. SecondaryActivate and ContextMenu both take the
        // right-click branch.
        for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
            InputTrayEvent(item.hwnd, item.id, m);
    } else {
        for (UINT m : {WM_RBUTTONDOWN, WM_RBUTTONUP})
            InputTrayEvent(item.hwnd, item.id, m);
    }
}

// Runs on the Link thread from within Dispatch. Each branch builds exactly one reply, and the
// single Send at the end gives it away, so a new branch only has to set reply.
DBusHandlerResult OnItemCall(DBusConnection*, DBusMessage* call, void* data) {
    Export& e = *static_cast<Export*>(data);
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* iface = dbus_message_get_interface(call);
    const char* member = dbus_message_get_member(call);
    // D-Bus lets a call omit its interface, in which case the member name alone decides. The
    // Properties methods below still require theirs.
    const bool item = !iface || Same(iface, kItemInterface);
    DBusMessage* reply = nullptr;
    if (item && (Same(member, "Activate") || Same(member, "SecondaryActivate") || Same(member, "ContextMenu"))) {
        dbus_int32_t x = 0, y = 0;
        if (dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID)) {
            Deliver(e.item, member, x, y);
            reply = dbus_message_new_method_return(call);
        } else {
            reply = dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "Expected two integers");
        }
    } else if (item && Same(member, "Scroll")) {
        reply = dbus_message_new_method_return(call); // the icon's window has no use for the wheel
    } else if (Same(iface, kProperties) && Same(member, "Get")) {
        reply = GetProperty(call, e.item);
    } else if (Same(iface, kProperties) && Same(member, "GetAll")) {
        reply = GetAllProperties(call, e.item);
    } else if (Same(iface, kProperties) && Same(member, "Set")) {
        reply = dbus_message_new_error(call, DBUS_ERROR_PROPERTY_READ_ONLY, "The item's properties are read-only");
    } else if ((!iface || Same(iface, kIntrospectable)) && Same(member, "Introspect")) {
        reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
    } else {
        reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
    }
    // The caller asked for no answer. Send ignores the null that is left, while the call itself
    // has already taken effect.
    if (reply && dbus_message_get_no_reply(call)) {
        dbus_message_unref(reply);
        reply = nullptr;
    }
    Send(e, reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

void EmitSignal(Export& e, const char* name) {
    Send(e, dbus_message_new_signal(kItemPath, kItemInterface, name));
}

DBusMessage* WatcherCall(const char* iface, const char* method) {
    DBusMessage* m = dbus_message_new_method_call(kWatcher, kWatcherPath, iface, method);
    if (m)
        dbus_message_set_auto_start(m, FALSE); // a watcher is not started for us; without one nothing shows
    return m;
}

// Starts from a blank state. Clearing hostSerial makes a late answer to an earlier host question
// match nothing, so it cannot mark the item as shown before the watcher has accepted it.
void RegisterWithWatcher(Export& e) {
    e.registered = e.hostShown = false;
    e.hostSerial = 0;
    DBusMessage* m = WatcherCall(kWatcher, "RegisterStatusNotifierItem");
    if (!m)
        return;
    const char* name = e.name.c_str();
    dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    // The call does not wait; OnBusMessage recognises the answer by the serial stored here.
    Send(e, m, &e.registerSerial);
}

void AskForHost(Export& e) {
    DBusMessage* m = WatcherCall(kProperties, "Get");
    if (!m)
        return;
    const char* iface = kWatcher;
    const char* property = "IsStatusNotifierHostRegistered";
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    // A newer question overwrites the serial of an older one, so only the latest answer counts.
    Send(e, m, &e.hostSerial);
}

// Replies to the watcher calls and the signals of the bus and the watcher.
DBusHandlerResult OnBusMessage(DBusConnection*, DBusMessage* m, void* data) {
    Export& e = *static_cast<Export*>(data);
    const int type = dbus_message_get_type(m);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
        const dbus_uint32_t serial = dbus_message_get_reply_serial(m);
        // The test for zero matters because both sides can be zero: a message without a reply
        // serial would otherwise match an export that awaits nothing.
        if (serial && serial == e.registerSerial) {
            e.registerSerial = 0;
            // An error, such as no watcher being on the bus, leaves the item unregistered until
            // NameOwnerChanged reports a new owner.
            e.registered = type == DBUS_MESSAGE_TYPE_METHOD_RETURN;
            if (e.registered)
                AskForHost(e);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (serial && serial == e.hostSerial) {
            e.hostSerial = 0;
            // A watcher that cannot tell holds the item all the same; take it as shown.
            e.hostShown = true;
            DBusMessageIter it, variant;
            if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(m, &it) &&
                dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&it, &variant);
                if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                    dbus_bool_t value = FALSE;
                    dbus_message_iter_get_basic(&variant, &value);
                    e.hostShown = value != FALSE;
                }
            }
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (type != DBUS_MESSAGE_TYPE_SIGNAL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner, DBUS_TYPE_STRING,
                                  &newOwner, DBUS_TYPE_INVALID) &&
            Same(name, kWatcher)) {
            // Whatever the old watcher had said is void, including replies still under way. If the
            // new owner is empty the watcher has gone and the item stays unshown.
            e.registered = e.hostShown = false;
            e.registerSerial = e.hostSerial = 0;
            if (*newOwner) // a new watcher knows nothing of us
                RegisterWithWatcher(e);
        }
    } else if (dbus_message_is_signal(m, kWatcher, "StatusNotifierHostRegistered")) {
        if (e.registered)
            e.hostShown = true;
    } else if (dbus_message_is_signal(m, kWatcher, "StatusNotifierHostUnregistered")) {
        if (e.registered)
            AskForHost(e); // another host may remain
    }
    // Signals are only observed, so they are left for other handlers on the connection.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// A private connection must be closed before its last reference is dropped. The null check allows
// repeated calls, which happen when a lost connection is later withdrawn.
void Disconnect(Export& e) {
    if (!e.conn)
        return;
    dbus_connection_close(e.conn);
    dbus_connection_unref(e.conn);
    e.conn = nullptr;
    e.registered = e.hostShown = false;
}

// Puts the item on the bus. The calls here wait for the bus (on this thread only); a bus that does not
// answer leaves the item off.
void Connect(Export& e, const std::string& address) {
    // Counts through the life of the process, so names are not reused: process 1234 gives its
    // second item a name ending in -1234-2.
    static std::atomic<unsigned> s_count{0};
    DBusError error;
    dbus_error_init(&error);
    // A shared connection could be the same one for several items, but every item serves the same
    // object path and so needs its own.
    e.conn = dbus_connection_open_private(address.c_str(), &error);
    if (!e.conn) {
        dbus_error_free(&error);
        return;
    }
    // Keeps libdbus from ending the whole process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(e.conn, FALSE);
    static const DBusObjectPathVTable vtable = {nullptr, OnItemCall, nullptr, nullptr, nullptr, nullptr};
    // The order counts, since a connection must register with the bus before it does anything else
    // there. Both callbacks keep the address of e, so the Export must not move while connected;
    // m_exports holds it through a unique_ptr for that reason.
    if (!dbus_bus_register(e.conn, &error) || !dbus_connection_register_object_path(e.conn, kItemPath, &vtable, &e) ||
        !dbus_connection_add_filter(e.conn, OnBusMessage, &e, nullptr)) {
        dbus_error_free(&error);
        Disconnect(e);
        return;
    }
    // Sent before the first call to the watcher, so that no change of watcher goes unseen.
    dbus_bus_add_match(e.conn,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                       nullptr);
    dbus_bus_add_match(e.conn, "type='signal',interface='org.kde.StatusNotifierWatcher'", nullptr);
    e.name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++s_count);
    // Without queueing, the name is either owned at once or the attempt fails; waiting behind
    // another owner would leave the item registered under a name that leads elsewhere.
    if (dbus_bus_request_name(e.conn, e.name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        dbus_error_free(&error);
        Disconnect(e);
        return;
    }
    RegisterWithWatcher(e);
}

// The differences are worked out before the old item is overwritten, and signals go out only after
// it. They carry no data, so a host that hears NewIcon asks for IconPixmap and must then find the
// new picture. An unchanged part sends nothing.
void Update(Export& e, const NotifierItem& item) {
    const bool title = item.title != e.item.title;
    const bool icon = item.width != e.item.width || item.height != e.item.height || item.argb != e.item.argb;
    e.item = item;
    if (title)
        EmitSignal(e, "NewTitle");
    if (icon)
        EmitSignal(e, "NewIcon");
    if (title)
        EmitSignal(e, "NewToolTip");
}

// The meeting point of callers and the bus thread: Post and Held may be called from any thread,
// while Find, Apply, Dispatch, Recount and Run touch the exports and belong to the bus thread.
class Link {
public:
    static Link& Get() {
        static Link* link = new Link; // never destroyed: its thread may outlive the statics at exit
        return *link;
    }

    // Queues a request; the first publish to a bus starts the thread.
    void Post(Request r) {
        std::lock_guard<std::mutex> g(m_lock);
        // Before the thread exists there is nothing to withdraw or stop, so such requests are
        // dropped, as is a publish without a bus address. Start runs with m_lock held, which keeps
        // two callers from starting two threads.
        if (!m_started && (r.kind != Request::Publish || r.address.empty() || !Start()))
            return;
        m_requests.push_back(std::move(r));
        // An eventfd takes exactly eight bytes and adds them to its counter, so several posts may
        // merge into one wake-up. The request is queued before the write, and the woken thread
        // finds it.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
    }

    bool Held() const { return m_held.load(); }

private:
    // Expects m_lock to be held. If the eventfd cannot be made, m_started stays false and the next
    // publish tries again.
    bool Start() {
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return false;
        m_started = true;
        m_process = getpid();
        m_thread = std::thread([this] { Run(); });
        std::atexit([] { Get().Stop(); });
        return true;
    }

    // At exit: the items leave the bus. A bus that hangs does not hold up the exit for long.
    void Stop() {
        if (getpid() != m_process)
            return; // a child process ending without a new program: the thread is the parent's
        // Post takes m_lock itself, so it has to come before the lock below, or this thread would
        // block on itself.
        Post(Request{Request::Quit, {}, {}});
        std::unique_lock<std::mutex> lk(m_lock);
        // The condition is checked before waiting too, so a thread that finished early is not
        // missed.
        const bool done = m_stopped.wait_for(lk, std::chrono::seconds(1), [this] { return m_finished; });
        lk.unlock();
        if (done)
            m_thread.join();
        else
            m_thread.detach();
    }

    Export* Find(HWND hwnd, UINT id) {
        for (auto& e : m_exports)
            if (e->item.hwnd == hwnd && e->item.id == id)
                return e.get();
        return nullptr;
    }

    // False on Quit.
    bool Apply(Request& r) {
        switch (r.kind) {
        case Request::Publish:
            // An export already known is updated in place, even when its connection failed or was
            // lost; it is not connected again.
            if (Export* e = Find(r.item.hwnd, r.item.id)) {
                Update(*e, r.item);
            } else if (!r.address.empty()) {
                // The export joins the list and gets its item before Connect, because callbacks
                // need both a lasting address and the data. It stays listed if connecting fails.
                m_exports.push_back(std::make_unique<Export>());
                m_exports.back()->item = r.item;
                Connect(*m_exports.back(), r.address);
            }
            return true;
        case Request::Withdraw:
            for (auto it = m_exports.begin(); it != m_exports.end(); ++it)
                if ((*it)->item.hwnd == r.item.hwnd && (*it)->item.id == r.item.id) {
                    // Moving the export out keeps it alive after the erase, since the connection's
                    // callbacks still point at it until Disconnect has run.
                    std::unique_ptr<Export> gone = std::move(*it);
                    m_exports.erase(it);
                    Recount(); // no longer shown before it leaves the bus
                    Disconnect(*gone);
                    break;
                }
            return true;
        case Request::Quit:
            break;
        }
        return false;
    }

    // Runs the callbacks for all messages already read, one per pass, then clears up if the socket
    // turned out to be closed.
    void Dispatch(Export& e) {
        if (!e.conn)
            return;
        while (dbus_connection_dispatch(e.conn) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        if (!dbus_connection_get_is_connected(e.conn))
            Disconnect(e);
    }

    // One shown item is enough: with two exports of which one has a host, the result is true.
    void Recount() {
        bool held = false;
        for (auto& e : m_exports)
            held = held || (e->conn && e->registered && e->hostShown);
        m_held = held;
    }

    void Run() {
        for (;;) {
            std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
            // Runs parallel to fds: entry i owns socket i, and entry 0 is the wake-up descriptor,
            // which has no owner.
            std::vector<Export*> owners{nullptr};
            // Messages libdbus has already read no longer make the socket readable, so poll would
            // sleep on them. This also comes before the sockets are gathered, as it may disconnect
            // some.
            for (auto& e : m_exports)
                Dispatch(*e); // what blocking calls and earlier reads left queued
            Recount();
            for (auto& e : m_exports) {
                int fd = -1;
                if (e->conn && dbus_connection_get_unix_fd(e->conn, &fd)) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.push_back(e.get());
                }
            }
            // Waits without limit. After an interruption the revents are still zero, so the round
            // does nothing and starts again.
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents && owners[i]->conn) {
                    dbus_connection_read_write(owners[i]->conn, 0);
                    Dispatch(*owners[i]);
                }
            // Requests come last in the round because Apply can erase exports, which would leave
            // dangling pointers in owners.
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
                std::deque<Request> requests;
                {
                    std::lock_guard<std::mutex> g(m_lock);
                    // Taking the whole queue at once keeps the lock short; Connect may wait for
                    // the bus, and callers of Post must not wait with it.
                    requests.swap(m_requests);
                }
                bool quit = false;
                // Apply stands before the || so that it runs for every request, even those queued
                // behind a Quit.
                for (Request& r : requests)
                    quit = !Apply(r) || quit;
                if (quit)
                    break;
            }
        }
        m_held = false;
        for (auto& e : m_exports)
            Disconnect(*e);
        m_exports.clear();
        // The flag changes under the lock that Stop waits with, so the notification cannot fall
        // between its check and its sleep.
        std::lock_guard<std::mutex> g(m_lock);
        m_finished = true;
        m_stopped.notify_all();
    }

    // Guards m_requests, m_started and m_finished. m_held is atomic instead, so that Held never
    // waits.
    std::mutex m_lock;
    std::condition_variable m_stopped;
    std::deque<Request> m_requests;
    bool m_started = false, m_finished = false;
    int m_wake = -1;
    pid_t m_process = 0;
    std::thread m_thread;
    std::atomic<bool> m_held{false};
    std::vector<std::unique_ptr<Export>> m_exports; // the thread's own
};

} // namespace

// The environment's address wins. Failing that, a socket named bus in the runtime directory is
// used, so /run/user/1000 gives unix:path=/run/user/1000/bus. An empty result means no session bus
// was found, and Post then starts no thread.
std::string SessionBusAddress() {
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env)
        return env;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    // Address values have their own escaping: a space in the path becomes %20, and an unescaped
    // comma would end the value. The escaped string is libdbus memory, hence dbus_free.
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// Returns before anything has reached the bus; success shows only later, through NotifierHeld. The
// same call adds an icon or changes one already published.
void NotifierPublish(const NotifierItem& item, const std::string& busAddress) {
    Link::Get().Post(Request{Request::Publish, item, busAddress});
}

// Only the key fields are filled, as Apply compares nothing else. An unknown icon is ignored.
void NotifierWithdraw(HWND hwnd, UINT id) {
    NotifierItem item;
    item.hwnd = hwnd;
    item.id = id;
    Link::Get().Post(Request{Request::Withdraw, std::move(item), {}});
}

// Covers all icons together, not a particular one, and reads the value of the last Recount without
// waiting for the thread.
bool NotifierHeld() {
    return Link::Get().Held();
}

} // namespace tlx::user
