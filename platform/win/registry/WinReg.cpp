/*
 * Implements the Win32 registry calls on the RegistryStore hive trees. An opened handle is a
 * number mapped, under a mutex, to an OpenKey holding the hive, the path and the granted access.
 * The predefined roots resolve to an empty path with full access without touching that map. Each
 * call resolves its handle, checks access, and then runs a callback in RegistryStore::Read or
 * Modify that walks the path again from the root. A vanished key therefore shows up as
 * ERROR_KEY_DELETED. Error codes travel through the store as DWORD and are cast back to LONG.
 */
#include "platform/win/registry/WinReg.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A handle names its key by path, not by node pointer, and the path is walked again on every call.
struct OpenKey {
    RegHive Hive;
    // Components come from each node's Name, not from the caller's text, so RegKeyLocation reports
    // names as stored.
    std::vector<std::string> Path;  // stored spelling of every component
    REGSAM Access;
};

// Guards gHandles and gNextHandle. It is held only around map and counter access, never while a
// store callback runs.
std::mutex gHandlesMutex;
std::map<HKEY, OpenKey> gHandles;
// Handles run 0x1000, 0x1004, 0x1008 and so on. The counter only grows, so a closed handle's
// number is not handed out again.
HKEY gNextHandle = 0x1000;

// If samDesired has any of these bits, opening or creating a key first requires the hive to be
// writable.
constexpr REGSAM kWriteBits = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE_ACCESS;

// HKEY_PERFORMANCE_DATA has no case here, so Resolve looks it up in the handle map like an opened
// key.
bool PredefinedHive(HKEY h, RegHive& hive)
{
    switch (h) {
    case HKEY_CLASSES_ROOT: hive = RegHive::ClassesRoot; return true;
    case HKEY_CURRENT_USER: hive = RegHive::CurrentUser; return true;
    case HKEY_LOCAL_MACHINE: hive = RegHive::LocalMachine; return true;
    case HKEY_USERS: hive = RegHive::Users; return true;
    case HKEY_CURRENT_CONFIG: hive = RegHive::CurrentConfig; return true;
    case HKEY_DYN_DATA: hive = RegHive::DynData; return true;
    default: return false;
    }
}

// The OpenKey is copied out under the lock, so the caller works on a snapshot after the lock is
// released.
bool Resolve(HKEY h, OpenKey& out)
{
    RegHive hive;
    if (PredefinedHive(h, hive)) {
        out = OpenKey{hive, {}, KEY_ALL_ACCESS};
        return true;
    }
    std::lock_guard<std::mutex> g(gHandlesMutex);
    auto it = gHandles.find(h);
    if (it == gHandles.end()) return false;
    out = it->second;
    return true;
}

HKEY NewHandle(OpenKey k)
{
    std::lock_guard<std::mutex> g(gHandlesMutex);
    HKEY h = gNextHandle;
    gNextHandle += 4;
    gHandles.emplace(h, std::move(k));
    return h;
}

// A CR or LF would split a line of REGEDIT4 text, and a NUL could not come back through the
// zero-terminated names the enumeration calls return.
bool NameStorable(std::string_view name)
{
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Splits a subkey path. A trailing backslash is allowed; a leading one and empty
// components are not.
LONG SplitPath(const char* subKey, std::vector<std::string>& comps)
{
    comps.clear();
    // A null or empty subKey gives no components, so the caller addresses the handle's own key.
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    std::string_view s(subKey);
    // Example: "Software\Foo\" loses its trailing backslash and splits into {"Software", "Foo"}.
    // "A\\B" has an empty component and gives ERROR_BAD_PATHNAME.
    if (s.front() == '\\') return ERROR_BAD_PATHNAME;
    while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
    while (!s.empty()) {
        size_t n = s.find('\\');
        std::string_view c = s.substr(0, n);
        if (c.empty()) return ERROR_BAD_PATHNAME;
        // The length limit applies to each component separately.
        if (c.size() > kRegMaxKeyNameLength || !NameStorable(c)) return ERROR_INVALID_PARAMETER;
        comps.emplace_back(c);
        if (n == std::string_view::npos) break;
        s.remove_prefix(n + 1);
    }
    return ERROR_SUCCESS;
}

// Finds the handle's key in a tree; nullptr when it was deleted.
template <typename Node>
Node* KeyOf(Node& root, const OpenKey& k)
{
    Node* n = &root;
    for (const auto& c : k.Path) {
        n = n->FindSubKey(c);
        if (!n) return nullptr;
    }
    return n;
}

LONG CheckWrite(const OpenKey& k, REGSAM need)
{
    // Every bit in need must be granted, not just one of them.
    if ((k.Access & need) != need) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Copies a stored value out with the registry's size protocol.
LONG CopyData(const RegValue& v, DWORD* type, BYTE* data, DWORD* cbData)
{
    // The type is reported even when the buffer turns out too small.
    if (type) *type = v.Type;
    const DWORD size = static_cast<DWORD>(v.Data.size());
    // With data null this is a size query: only *cbData is set.
    if (data) {
        if (!cbData) return ERROR_INVALID_PARAMETER;
        // Example: for a 4-byte REG_DWORD with *cbData of 2, *cbData becomes 4, nothing is copied,
        // and the result is ERROR_MORE_DATA.
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v.Data.data(), size);
    }
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, char* buf, DWORD* cch)
{
    if (!buf || !cch) return ERROR_INVALID_PARAMETER;
    // The terminating zero needs room too. For "Run", *cch must be at least 4. With 3, the call
    // returns ERROR_MORE_DATA and sets *cch to 3, the length without the zero.
    if (*cch <= name.size()) {
        *cch = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, const char* subKey, DWORD, REGSAM samDesired, HKEY* result)
{
    // Cleared first, so every failure leaves *result as 0.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> comps;
    if (LONG e = SplitPath(subKey, comps)) return e;
    // The new handle gets samDesired as asked for; its access is not narrowed by the base handle's
    // rights.
    OpenKey opened{base.Hive, {}, samDesired};
    LONG e = static_cast<LONG>(RegistryStore::Read(base.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* k = KeyOf(root, base);
        if (!k) return ERROR_KEY_DELETED;
        opened.Path = base.Path;
        for (const auto& c : comps) {
            k = k->FindSubKey(c);
            if (!k) return ERROR_FILE_NOT_FOUND;
            // Appends the found node's stored spelling, so opening "software" from a root records
            // "Software" if that is how the key was created.
            opened.Path.push_back(k->Name);
        }
        return ERROR_SUCCESS;
    }));
    if (e) return e;
    // Checked only after the key is found, so a missing key reports ERROR_FILE_NOT_FOUND even on a
    // read-only hive.
    if (samDesired & kWriteBits) {
        DWORD err = 0;
        if (!RegistryStore::HiveWritable(base.Hive, err)) return static_cast<LONG>(err);
    }
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, const char* subKey, DWORD, const char*, DWORD, REGSAM samDesired, const void*,
                     HKEY* result, DWORD* disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> comps;
    if (LONG e = SplitPath(subKey, comps)) return e;
    // Creating components needs KEY_CREATE_SUB_KEY on the base handle. An empty subKey only
    // reopens the base key and needs no such right.
    if (!comps.empty() && (base.Access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    // Checked before Modify, so a read-only hive fails before any key is added.
    if (samDesired & kWriteBits) {
        DWORD err = 0;
        if (!RegistryStore::HiveWritable(base.Hive, err)) return static_cast<LONG>(err);
    }
    OpenKey opened{base.Hive, {}, samDesired};
    bool anyCreated = false;
    LONG e = static_cast<LONG>(RegistryStore::Modify(base.Hive, [&](RegKeyNode& root, bool& changed) -> DWORD {
        RegKeyNode* k = KeyOf(root, base);
        if (!k) return ERROR_KEY_DELETED;
        opened.Path = base.Path;
        anyCreated = false;
        for (const auto& c : comps) {
            bool created = false;
            k = k->AddSubKey(c, created);
            anyCreated = anyCreated || created;
            opened.Path.push_back(k->Name);
        }
        // Reports a change only when at least one key was added. Creating an existing path changes
        // nothing, and disposition then says REG_OPENED_EXISTING_KEY.
        changed = anyCreated;
        return ERROR_SUCCESS;
    }));
    if (e) return e;
    if (disposition) *disposition = anyCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* cbData)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if ((k.Access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    // A null name selects the default value, the one with an empty name.
    const std::string name = valueName ? valueName : "";
    return static_cast<LONG>(RegistryStore::Read(k.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        const RegValue* v = n->FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        return static_cast<DWORD>(CopyData(*v, type, data, cbData));
    }));
}

LONG RegSetValueExA(HKEY hKey, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if (LONG e = CheckWrite(k, KEY_SET_VALUE)) return e;
    // A null pointer is allowed only with zero size, which stores a value with no data.
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    RegValue v;
    v.Name = valueName ? valueName : "";
    if (v.Name.size() > kRegMaxValueNameLength || !NameStorable(v.Name)) return ERROR_INVALID_PARAMETER;
    v.Type = type;
    if (cbData) v.Data.assign(reinterpret_cast<const char*>(data), cbData);
    return static_cast<LONG>(RegistryStore::Modify(k.Hive, [&](RegKeyNode& root, bool& changed) -> DWORD {
        RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        const RegValue* old = n->FindValue(v.Name);
        // An identical write is not a change. A difference only in the name's case does count, and
        // it rewrites the stored spelling.
        changed = !old || old->Name != v.Name || old->Type != v.Type || old->Data != v.Data;
        if (changed) n->SetValue(v);
        return ERROR_SUCCESS;
    }));
}

LONG RegDeleteValueA(HKEY hKey, const char* valueName)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if (LONG e = CheckWrite(k, KEY_SET_VALUE)) return e;
    const std::string name = valueName ? valueName : "";
    return static_cast<LONG>(RegistryStore::Modify(k.Hive, [&](RegKeyNode& root, bool& changed) -> DWORD {
        RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        // Removing a missing value is an error and reports no change.
        changed = n->RemoveValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
}

LONG RegDeleteKeyA(HKEY hKey, const char* subKey)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> comps;
    if (LONG e = SplitPath(subKey, comps)) return e;
    // A handle at a root with no subKey would name the root itself.
    if (k.Path.empty() && comps.empty()) return ERROR_ACCESS_DENIED;  // a root cannot go
    return static_cast<LONG>(RegistryStore::Modify(k.Hive, [&](RegKeyNode& root, bool& changed) -> DWORD {
        RegKeyNode* parent = KeyOf(root, k);
        if (!parent) return ERROR_KEY_DELETED;
        // Example: a handle at {"Software"} with subKey "A\B" gives full {"Software","A","B"},
        // parent path {"Software","A"} and victim "B".
        std::vector<std::string> full = k.Path;
        full.insert(full.end(), comps.begin(), comps.end());
        std::vector<std::string> parentPath(full.begin(), full.end() - 1);
        // The parent is looked up again from the root because subKey may go several levels below
        // the handle's key.
        parent = root.Walk(parentPath);
        RegKeyNode* victim = parent ? parent->FindSubKey(full.back()) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        // Only leaf keys can be deleted. Other handles on the deleted key then get
        // ERROR_KEY_DELETED because their paths no longer walk.
        if (!victim->SubKeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveSubKey(full.back());
        changed = true;
        return ERROR_SUCCESS;
    }));
}

LONG RegCloseKey(HKEY hKey)
{
    RegHive hive;
    // Closing a predefined root always succeeds and removes nothing. Closing an opened handle
    // twice gives ERROR_INVALID_HANDLE the second time.
    if (PredefinedHive(hKey, hive)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> g(gHandlesMutex);
    return gHandles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD index, char* name, DWORD* cchName, DWORD*, char* keyClass, DWORD* cchClass,
                   FILETIME* lastWriteTime)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if ((k.Access & KEY_ENUMERATE_SUB_KEYS) == 0) return ERROR_ACCESS_DENIED;
    return static_cast<LONG>(RegistryStore::Read(k.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        if (index >= n->SubKeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = n->SubKeys.begin();
        // Map order is the folded-name sort. Advancing from the beginning costs time proportional
        // to index on each call.
        std::advance(it, index);
        // No class is stored, so the class comes back empty, and the last write time comes back as
        // zero.
        if (keyClass && cchClass && *cchClass > 0) {
            keyClass[0] = '\0';
            *cchClass = 0;
        }
        if (lastWriteTime) *lastWriteTime = FILETIME{};
        return static_cast<DWORD>(CopyName(it->second->Name, name, cchName));
    }));
}

LONG RegEnumValueA(HKEY hKey, DWORD index, char* valueName, DWORD* cchValueName, DWORD*, DWORD* type, BYTE* data,
                   DWORD* cbData)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if ((k.Access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    return static_cast<LONG>(RegistryStore::Read(k.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        if (index >= n->Values.size()) return ERROR_NO_MORE_ITEMS;
        auto it = n->Values.begin();
        std::advance(it, index);
        // The name is written first. If its buffer is too small, the call returns at once and no
        // type or data is written.
        if (LONG e = CopyName(it->second.Name, valueName, cchValueName)) return static_cast<DWORD>(e);
        return static_cast<DWORD>(CopyData(it->second, type, data, cbData));
    }));
}

LONG RegQueryInfoKeyA(HKEY hKey, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                      DWORD* maxValueLen)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    return static_cast<LONG>(RegistryStore::Read(k.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* n = KeyOf(root, k);
        if (!n) return ERROR_KEY_DELETED;
        DWORD mk = 0, mn = 0, mv = 0;
        // Name lengths are in characters without the terminating zero. maxValueLen is the largest
        // data size in bytes.
        for (const auto& [f, c] : n->SubKeys) mk = std::max<DWORD>(mk, static_cast<DWORD>(c->Name.size()));
        for (const auto& [f, v] : n->Values) {
            mn = std::max<DWORD>(mn, static_cast<DWORD>(v.Name.size()));
            mv = std::max<DWORD>(mv, static_cast<DWORD>(v.Data.size()));
        }
        if (subKeys) *subKeys = static_cast<DWORD>(n->SubKeys.size());
        if (maxSubKeyLen) *maxSubKeyLen = mk;
        if (values) *values = static_cast<DWORD>(n->Values.size());
        if (maxValueNameLen) *maxValueNameLen = mn;
        if (maxValueLen) *maxValueLen = mv;
        return ERROR_SUCCESS;
    }));
}

LONG RegFlushKey(HKEY hKey)
{
    // Only checks that the handle resolves.
    OpenKey k;
    return Resolve(hKey, k) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool RegKeyLocation(HKEY hKey, RegHive& hive, std::string& path)
{
    OpenKey k;
    if (!Resolve(hKey, k)) return false;
    hive = k.Hive;
    path.clear();
    // Joins components with backslashes. A predefined root gives an empty path.
    for (const auto& c : k.Path) {
        if (!path.empty()) path += '\\';
        path += c;
    }
    return true;
}
