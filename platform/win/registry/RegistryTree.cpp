/*
 * Maps the predefined roots to their full and short names in both directions, and implements the
 * hive tree. Each node keeps its children and values in maps keyed by the upper-cased name, while
 * the node or value itself keeps the spelling it was stored with. Every lookup, add and remove
 * folds the name first, so any casing reaches the same entry.
 */
#include "platform/win/registry/RegistryTree.h"

#include "platform/rtl/StrUtils.h"

// ---------------------------------------------------------------------------------
// Roots

namespace {

struct RootName {
    RegHive Hive;
    const char* Full;
    const char* Short;
};

// One row per RegHive enumerator. Full names serve both lookups, and the short names are accepted
// only by RegHiveFromRootName.
constexpr RootName kRoots[] = {
    {RegHive::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegHive::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegHive::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegHive::Users, "HKEY_USERS", "HKU"},
    {RegHive::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {RegHive::DynData, "HKEY_DYN_DATA", "HKDD"},
};

}  // namespace

const char* RegHiveRootName(RegHive hive)
{
    for (const auto& r : kRoots)
        if (r.Hive == hive) return r.Full;
    return "";
}

bool RegHiveFromFullName(std::string_view name, RegHive& hive)
{
    for (const auto& r : kRoots) {
        if (SameText(name, r.Full)) {
            hive = r.Hive;
            return true;
        }
    }
    return false;
}

bool RegHiveFromRootName(std::string_view name, RegHive& hive)
{
    for (const auto& r : kRoots) {
        if (SameText(name, r.Full) || SameText(name, r.Short)) {
            hive = r.Hive;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Tree

std::string RegFoldName(std::string_view name) { return UpperCase(name); }

RegKeyNode* RegKeyNode::FindSubKey(std::string_view name) const
{
    auto it = SubKeys.find(RegFoldName(name));
    return it == SubKeys.end() ? nullptr : it->second.get();
}

// operator[] inserts an empty slot when the folded name is new, so a null slot means the child is
// being created. Example: after AddSubKey("Software"), AddSubKey("SOFTWARE") returns the same node
// with created false, and its Name stays "Software".
RegKeyNode* RegKeyNode::AddSubKey(std::string_view name, bool& created)
{
    auto& slot = SubKeys[RegFoldName(name)];
    created = !slot;
    if (!slot) slot = std::make_unique<RegKeyNode>(std::string(name));
    return slot.get();
}

bool RegKeyNode::RemoveSubKey(std::string_view name) { return SubKeys.erase(RegFoldName(name)) > 0; }

const RegValue* RegKeyNode::FindValue(std::string_view name) const
{
    auto it = Values.find(RegFoldName(name));
    return it == Values.end() ? nullptr : &it->second;
}

// The whole entry is replaced, Name included, so a value takes the latest spelling, unlike a key,
// which keeps its first one.
void RegKeyNode::SetValue(RegValue v)
{
    std::string key = RegFoldName(v.Name);
    Values[key] = std::move(v);
}

bool RegKeyNode::RemoveValue(std::string_view name) { return Values.erase(RegFoldName(name)) > 0; }

// An empty path returns this node. The first missing component ends the walk.
RegKeyNode* RegKeyNode::Walk(const std::vector<std::string>& path)
{
    RegKeyNode* k = this;
    for (const auto& c : path) {
        k = k->FindSubKey(c);
        if (!k) return nullptr;
    }
    return k;
}

// Comparing sizes first makes the lockstep walk over both maps stay in range. Both maps are sorted
// by folded key, so matching entries line up. Folded keys are compared, and then the stored names
// are compared exactly, so "Run" and "RUN" differ.
bool RegKeyNode::SameAs(const RegKeyNode& other) const
{
    if (Name != other.Name || Values.size() != other.Values.size() || SubKeys.size() != other.SubKeys.size())
        return false;
    for (auto a = Values.begin(), b = other.Values.begin(); a != Values.end(); ++a, ++b) {
        if (a->first != b->first || a->second.Name != b->second.Name || a->second.Type != b->second.Type ||
            a->second.Data != b->second.Data)
            return false;
    }
    for (auto a = SubKeys.begin(), b = other.SubKeys.begin(); a != SubKeys.end(); ++a, ++b) {
        if (a->first != b->first || !a->second->SameAs(*b->second)) return false;
    }
    return true;
}
