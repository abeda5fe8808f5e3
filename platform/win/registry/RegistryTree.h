// The registry's data: value types and limits, the predefined roots, and a hive as a tree
// of keys and values (names compared case-insensitively, kept as created).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

// Value types (winnt.h numbering).
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// Limits the store enforces (those of the Windows registry).
constexpr size_t kRegMaxKeyNameLength = 255;
constexpr size_t kRegMaxValueNameLength = 16383;
constexpr size_t kRegMaxKeyDepth = 512;

enum class RegHive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

// "HKEY_LOCAL_MACHINE" and friends.
const char* RegHiveRootName(RegHive hive);
// Full root names only ("HKEY_LOCAL_MACHINE", as regedit writes them), any case, as
// regedit reads them.
bool RegHiveFromFullName(std::string_view name, RegHive& hive);
// Full root names and the usual abbreviations (HKLM, HKCU, HKU, HKCR, HKCC, HKDD), any case.
bool RegHiveFromRootName(std::string_view name, RegHive& hive);

struct RegValue {
    std::string Name;  // as created; empty for the default value
    DWORD Type = REG_NONE;
    std::string Data;  // raw bytes
};

// One key of a hive tree. Children and values are indexed by their folded name, so
// iteration order is the case-insensitive sort order regedit exports in.
class RegKeyNode {
public:
    explicit RegKeyNode(std::string name = {}) : Name(std::move(name)) {}
    RegKeyNode(const RegKeyNode&) = delete;
    RegKeyNode& operator=(const RegKeyNode&) = delete;

    std::string Name;
    std::map<std::string, RegValue> Values;
    std::map<std::string, std::unique_ptr<RegKeyNode>> SubKeys;

    RegKeyNode* FindSubKey(std::string_view name) const;
    // Returns the existing child or a new one; created is set when it was added.
    RegKeyNode* AddSubKey(std::string_view name, bool& created);
    bool RemoveSubKey(std::string_view name);
    const RegValue* FindValue(std::string_view name) const;
    // Replaces a value of that name (the stored name takes the new spelling).
    void SetValue(RegValue v);
    bool RemoveValue(std::string_view name);

    // Follows a path of components; nullptr when one is missing.
    RegKeyNode* Walk(const std::vector<std::string>& path);
    // Deep structural equality, names compared exactly.
    bool SameAs(const RegKeyNode& other) const;
};

// The folded form names are indexed by.
std::string RegFoldName(std::string_view name);
