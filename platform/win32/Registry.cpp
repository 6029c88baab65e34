// Registry calls over two hive files; see Registry.h for the rules.
#include "platform/win32/Registry.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/PathParts.h"
#include "platform/win32/RegistryFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tlx::win32 {
namespace {

enum HiveId { kUser = 0, kMachine = 1, kClasses = 2 };

struct Hive {
    bool loaded = false;
    bool broken = false;
    RegNode root;
};

struct RegistryState {
    std::mutex lock;
    Hive hives[2];
    // Open batches, and each changed hive as it was when the first batch opened.
    int batches = 0;
    std::optional<RegNode> beforeBatch[2];
    long saveLimit = -1;
    std::vector<DamagedRegistryFile> damaged;     // not yet taken by the program
    std::vector<RegistrySaveFailure> failedSaves; // not yet taken by the program
};

RegistryState& State() {
    static auto* state = new RegistryState;
    return *state;
}

const char* HiveName(int hive) {
    return hive == kUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string RegistryFolder() {
    const char* configured = getenv("TALVIX_REGISTRY_DIR");
    if (configured && *configured == '/')
        return configured;
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/talvix";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "") + "/.config/talvix";
}

std::string HiveFile(int hive) {
    return RegistryFolder() + "/" + HiveName(hive) + ".reg";
}

class RegKeyObject : public KernelObject {
public:
    int hive = kUser;
    std::vector<std::string> path; // below the hive root (below Software\Classes for kClasses)
    REGSAM access = 0;
};

// Moves a damaged file to a name of its own beside it, never over an earlier one: "<file>.damaged",
// then "<file>.damaged-2", and so on. Returns the name used, or "" when it could not be moved.
std::string KeepAside(const std::string& file) {
    for (int n = 1; n < 1000; ++n) {
        std::string kept = file + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        // File systems without the no-replace rename: a hard link refuses an existing name too.
        if (errno != EINVAL && errno != ENOSYS)
            return "";
        if (link(file.c_str(), kept.c_str()) == 0) {
            unlink(file.c_str());
            return kept;
        }
        if (errno != EEXIST)
            return "";
    }
    return "";
}

// Loads a hive on first use. A file that cannot be parsed is moved aside and the hive starts
// empty, so the program runs on defaults it can save again; when the file cannot be moved, the
// hive answers ERROR_REGISTRY_CORRUPT rather than overwrite it.
// Whether the process still runs (one of another user counts as running).
bool ProcessRuns(long pid) {
    return pid > 0 && (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes the temporary files that saves of killed processes left beside a hive's file:
// "<file>.<pid>.XXXXXX" of a process that is gone, and "<file>.XXXXXX" of the form older runs used.
void RemoveAbandonedSaves(int hive) {
    DIR* dir = opendir(RegistryFolder().c_str());
    if (!dir)
        return;
    const std::string head = std::string(HiveName(hive)) + ".reg.";
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0)
            continue;
        const std::string rest = name.substr(head.size());
        const size_t dot = rest.find('.');
        const bool older = dot == std::string::npos && rest.size() == 6;
        const bool withPid = dot != std::string::npos && dot > 0 && rest.size() - dot - 1 == 6 &&
                             rest.find_first_not_of("0123456789") == dot;
        if ((older || (withPid && !ProcessRuns(std::strtol(rest.c_str(), nullptr, 10)))) && entry->d_type != DT_DIR)
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

LONG LoadHive(int hive) {
    Hive& h = State().hives[hive];
    if (!h.loaded) {
        h.loaded = true;
        RemoveAbandonedSaves(hive);
        const std::string file = HiveFile(hive);
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            in.close();
            if (!ParseHive(text.str(), HiveName(hive), h.root)) {
                h.root = RegNode{};
                DamagedRegistryFile damaged{file, KeepAside(file)};
                h.broken = damaged.keptAs.empty();
                State().damaged.push_back(std::move(damaged));
            }
        }
    }
    return h.broken ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
}

bool WriteLimited(int fd, const std::string& text, long limit) {
    size_t size = limit >= 0 && static_cast<size_t>(limit) < text.size() ? static_cast<size_t>(limit) : text.size();
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    if (size < text.size()) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Notes a failed save for the program to report; always false.
bool SaveFailed(const std::string& folder, int error) {
    State().failedSaves.push_back({folder, ErrorFromErrno(error ? error : EIO)});
    return false;
}

bool SaveHive(int hive) {
    std::string folder = RegistryFolder();
    for (size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == '/')
            mkdir(folder.substr(0, pos).c_str(), 0700);
    std::string file = HiveFile(hive);
    // The process id in the name tells a later start whose save it was.
    std::string temp = file + "." + std::to_string(getpid()) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return SaveFailed(folder, errno);
    bool ok =
        WriteLimited(fd, FormatHive(State().hives[hive].root, HiveName(hive)), State().saveLimit) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), file.c_str()) == 0) {
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    if (ok)
        error = errno;
    unlink(temp.c_str());
    return SaveFailed(folder, error);
}

// Runs a change on a hive and saves it; a failed save puts the hive back as it was.
template <class Change> LONG Modify(int hive, Change change) {
    Hive& h = State().hives[hive];
    if (State().batches > 0) {
        std::optional<RegNode>& before = State().beforeBatch[hive];
        if (!before)
            before = h.root;
        return change(h.root); // saved when the batch closes
    }
    RegNode before = h.root;
    LONG result = change(h.root);
    if (result != ERROR_SUCCESS)
        return result;
    if (!SaveHive(hive)) {
        h.root = std::move(before);
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

std::vector<std::string> Components(LPCSTR subKey) {
    return NonEmptyParts(subKey ? subKey : "", '\\');
}

RegNode* Find(RegNode& root, const std::vector<std::string>& path) {
    RegNode* node = &root;
    for (const std::string& part : path)
        if (!(node = node->Child(part)))
            return nullptr;
    return node;
}

const std::vector<std::string> kClassesPath = {"Software", "Classes"};

// Where a key lives: the hive and the full path from that hive's root.
struct Place {
    int hive;
    std::vector<std::string> path;
};

std::vector<std::string> Join(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The path from the root of the hive that holds a key: classes live under Software\Classes.
std::vector<std::string> FullPath(int hive, const std::vector<std::string>& path) {
    return hive == kClasses ? Join(kClassesPath, path) : path;
}

// The places a key may live, in reading order (the user's before the machine's for classes).
std::vector<Place> PlacesOf(int hive, const std::vector<std::string>& path) {
    if (hive != kClasses)
        return {{hive, path}};
    return {{kUser, Join(kClassesPath, path)}, {kMachine, Join(kClassesPath, path)}};
}

// Resolves a key handle plus sub-key to a hive id and path; loads the hives involved.
LONG Resolve(HKEY key, LPCSTR subKey, int& hive, std::vector<std::string>& path, REGSAM* access = nullptr) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) {
        hive = key == HKEY_CURRENT_USER ? kUser : key == HKEY_LOCAL_MACHINE ? kMachine : kClasses;
        path.clear();
        if (access)
            *access = KEY_ALL_ACCESS;
    } else {
        auto object = std::dynamic_pointer_cast<RegKeyObject>(FindHandle(key));
        if (!object)
            return ERROR_INVALID_HANDLE;
        hive = object->hive;
        path = object->path;
        if (access)
            *access = object->access;
    }
    for (const std::string& part : Components(subKey))
        path.push_back(part);
    for (const Place& place : PlacesOf(hive, {}))
        if (LONG result = LoadHive(place.hive))
            return result;
    return ERROR_SUCCESS;
}

// The existing nodes of a key in reading order; empty when it exists nowhere.
std::vector<std::pair<int, RegNode*>> Nodes(int hive, const std::vector<std::string>& path) {
    std::vector<std::pair<int, RegNode*>> nodes;
    for (const Place& place : PlacesOf(hive, path))
        if (RegNode* node = Find(State().hives[place.hive].root, place.path))
            nodes.push_back({place.hive, node});
    return nodes;
}

// An open key as a call sees it.
struct OpenKey {
    int hive = kUser;
    std::vector<std::string> path;
    std::vector<std::pair<int, RegNode*>> nodes; // where it exists, in reading order
    std::vector<std::string> Full() const { return FullPath(hive, path); }
};

// Looks up an open key as the handle names it: ERROR_KEY_DELETED when it went away meanwhile.
LONG OpenNodes(HKEY key, OpenKey& open, REGSAM needed) {
    REGSAM access = 0;
    if (LONG result = Resolve(key, nullptr, open.hive, open.path, &access))
        return result;
    if ((access & needed & 0xFFFF) != (needed & 0xFFFF))
        return ERROR_ACCESS_DENIED;
    open.nodes = Nodes(open.hive, open.path);
    if (open.nodes.empty())
        return open.path.empty() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

RegNode& CreatePath(RegNode& root, const std::vector<std::string>& path) {
    RegNode* node = &root;
    for (const std::string& part : path)
        node = &node->AddChild(part);
    return *node;
}

// Copies a value's type and data by the platform's size rules.
LONG CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type)
        *type = value.type;
    if (!size)
        return ERROR_SUCCESS;
    DWORD room = *size;
    *size = static_cast<DWORD>(value.data.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < value.data.size())
        return ERROR_MORE_DATA;
    if (!value.data.empty())
        memcpy(data, value.data.data(), value.data.size());
    return ERROR_SUCCESS;
}

HKEY NewKeyHandle(int hive, const std::vector<std::string>& path, REGSAM access) {
    auto object = std::make_shared<RegKeyObject>();
    object->hive = hive;
    object->path = path;
    object->access = access ? access : KEY_READ;
    return reinterpret_cast<HKEY>(AddHandle(std::move(object)));
}

// The hive a write to a key goes to: for classes the user's when the key is there, else the machine's.
int WriteHive(int hive, const std::vector<std::pair<int, RegNode*>>& nodes) {
    if (hive != kClasses)
        return hive;
    for (const auto& node : nodes)
        if (node.first == kUser)
            return kUser;
    return kMachine;
}

} // namespace

void ForgetRegistry() {
    std::lock_guard<std::mutex> guard(State().lock);
    for (Hive& hive : State().hives)
        hive = Hive{};
    for (auto& before : State().beforeBatch)
        before.reset();
}

RegistryBatch::RegistryBatch() {
    std::lock_guard<std::mutex> guard(State().lock);
    ++State().batches;
}

RegistryBatch::~RegistryBatch() {
    std::lock_guard<std::mutex> guard(State().lock);
    if (--State().batches > 0)
        return;
    for (int hive = 0; hive < 2; ++hive) {
        std::optional<RegNode>& before = State().beforeBatch[hive];
        if (before && !SaveHive(hive))
            State().hives[hive].root = std::move(*before);
        before.reset();
    }
}

std::vector<DamagedRegistryFile> TakeDamagedRegistryFiles() {
    std::lock_guard<std::mutex> guard(State().lock);
    return std::exchange(State().damaged, {});
}

std::vector<RegistrySaveFailure> TakeRegistrySaveFailures() {
    std::lock_guard<std::mutex> guard(State().lock);
    return std::exchange(State().failedSaves, {});
}

void SetRegistrySaveLimitForTesting(long bytes) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().saveLimit = bytes;
}

} // namespace tlx::win32

using namespace tlx::win32;

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> guard(State().lock);
    int hive;
    std::vector<std::string> path;
    if (LONG result = Resolve(hKey, lpSubKey, hive, path))
        return result;
    if (Nodes(hive, path).empty() && !path.empty())
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewKeyHandle(hive, path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                    PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> guard(State().lock);
    int hive;
    std::vector<std::string> path;
    REGSAM parentAccess = 0;
    if (LONG result = Resolve(hKey, lpSubKey, hive, path, &parentAccess))
        return result;
    bool existed = !Nodes(hive, path).empty() || path.empty();
    if (!existed) {
        if (!(parentAccess & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        int target = hive == kClasses ? kMachine : hive;
        LONG result = Modify(target, [&](RegNode& root) {
            CreatePath(root, FullPath(hive, path));
            return static_cast<LONG>(ERROR_SUCCESS);
        });
        if (result)
            return result;
    }
    if (lpdwDisposition)
        *lpdwDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = NewKeyHandle(hive, path, samDesired);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(State().lock);
    OpenKey open;
    if (LONG result = OpenNodes(hKey, open, KEY_QUERY_VALUE))
        return result;
    std::string name = lpValueName ? lpValueName : "";
    for (const auto& node : open.nodes)
        if (RegValue* value = node.second->Value(name))
            return CopyData(*value, lpType, lpData, lpcbData);
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    if (dwType == REG_DWORD && cbData != 4)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(State().lock);
    OpenKey open;
    if (LONG result = OpenNodes(hKey, open, KEY_SET_VALUE))
        return result;
    int target = WriteHive(open.hive, open.nodes);
    RegValue value;
    value.name = lpValueName ? lpValueName : "";
    value.type = dwType;
    if (cbData)
        value.data.assign(lpData, lpData + cbData);
    // Setting a value to what it already holds changes nothing, so the hive is not written again
    // (registering components at every start would otherwise rewrite the file for each value).
    for (const auto& [hive, node] : open.nodes)
        if (hive == target)
            if (const RegValue* existing = node->Value(value.name);
                existing && existing->type == value.type && existing->data == value.data)
                return ERROR_SUCCESS;
    return Modify(target, [&](RegNode& root) {
        RegNode* node = &CreatePath(root, open.Full());
        if (RegValue* existing = node->Value(value.name)) {
            existing->type = value.type;
            existing->data = value.data;
        } else {
            node->values.push_back(value);
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
    std::lock_guard<std::mutex> guard(State().lock);
    OpenKey open;
    if (LONG result = OpenNodes(hKey, open, KEY_SET_VALUE))
        return result;
    std::string name = lpValueName ? lpValueName : "";
    for (const auto& node : open.nodes) {
        if (!node.second->Value(name))
            continue;
        return Modify(node.first, [&](RegNode& root) {
            RegNode* owner = Find(root, open.Full());
            std::u32string wanted = FoldCase(name);
            std::erase_if(owner->values, [&](const RegValue& v) { return FoldCase(v.name) == wanted; });
            return static_cast<LONG>(ERROR_SUCCESS);
        });
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey || Components(lpSubKey).empty())
        return ERROR_BADKEY;
    std::lock_guard<std::mutex> guard(State().lock);
    int hive;
    std::vector<std::string> path;
    if (LONG result = Resolve(hKey, lpSubKey, hive, path))
        return result;
    auto nodes = Nodes(hive, path);
    if (nodes.empty())
        return ERROR_FILE_NOT_FOUND;
    for (const auto& node : nodes)
        if (!node.second->children.empty())
            return ERROR_ACCESS_DENIED;
    std::vector<std::string> full = FullPath(hive, path);
    for (const auto& node : nodes) {
        LONG result = Modify(node.first, [&](RegNode& root) {
            RegNode* parent = Find(root, std::vector<std::string>(full.begin(), full.end() - 1));
            std::u32string wanted = FoldCase(full.back());
            std::erase_if(parent->children, [&](const RegNode& n) { return FoldCase(n.name) == wanted; });
            return static_cast<LONG>(ERROR_SUCCESS);
        });
        if (result)
            return result;
    }
    return ERROR_SUCCESS;
}

namespace {

// Copies a name into a character-counted buffer: ERROR_MORE_DATA when it does not fit with its zero.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD count) {
    if (!buffer || !count)
        return ERROR_INVALID_PARAMETER;
    if (*count <= name.size())
        return ERROR_MORE_DATA;
    memcpy(buffer, name.c_str(), name.size() + 1);
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass, LPDWORD lpcchClass,
                  LPFILETIME lpftLastWriteTime) {
    std::lock_guard<std::mutex> guard(State().lock);
    OpenKey open;
    if (LONG result = OpenNodes(hKey, open, KEY_ENUMERATE_SUB_KEYS))
        return result;
    // The union of the places' sub-keys, sorted, each name once.
    RegNode merged;
    for (const auto& node : open.nodes)
        for (const RegNode& child : node.second->children)
            merged.AddChild(child.name);
    if (dwIndex >= merged.children.size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG result = CopyName(merged.children[dwIndex].name, lpName, lpcchName))
        return result;
    if (lpClass && lpcchClass && *lpcchClass > 0) {
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                  LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(State().lock);
    OpenKey open;
    if (LONG result = OpenNodes(hKey, open, KEY_QUERY_VALUE))
        return result;
    std::vector<const RegValue*> values;
    RegNode seen;
    for (const auto& node : open.nodes)
        for (const RegValue& value : node.second->values)
            if (!seen.Value(value.name)) {
                seen.values.push_back(RegValue{value.name, 0, {}});
                values.push_back(&value);
            }
    if (dwIndex >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& value = *values[dwIndex];
    if (LONG result = CopyName(value.name, lpValueName, lpcchValueName))
        return result;
    return CopyData(value, lpType, lpData, lpcbData);
}

LONG RegCloseKey(HKEY hKey) {
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    if (!std::dynamic_pointer_cast<RegKeyObject>(FindHandle(hKey)))
        return ERROR_INVALID_HANDLE;
    RemoveHandle(hKey);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey) {
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    return std::dynamic_pointer_cast<RegKeyObject>(FindHandle(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
