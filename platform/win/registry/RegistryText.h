// The REGEDIT4 text format of hives: parsing into statements, applying them to a tree,
// and writing a tree back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/registry/RegistryTree.h"

// One statement of a REGEDIT4 text, in file order.
struct RegOp {
    enum Kind { AddKey, DeleteKey, SetValue, DeleteValue } Kind = AddKey;
    RegHive Hive = RegHive::LocalMachine;
    std::vector<std::string> Path;  // below the root
    RegValue Value;                 // SetValue: name, type, data; DeleteValue: name
};

struct RegParseError {
    int Line = 0;  // 1-based; 0 when not tied to a line
    std::string Message;
    std::string Text() const;  // "line 12: ..." or the message
};

// Parses a whole REGEDIT4 text (CRLF or LF line ends). Returns false with the first
// error. Key lines must name a full root ("HKEY_LOCAL_MACHINE\..."); paths deeper than
// kRegMaxKeyDepth and names longer than the limits above are errors.
bool ParseRegText(std::string_view text, std::vector<RegOp>& ops, RegParseError& error);

// Applies ops to root (a hive tree); ops for another hive are an error.
bool ApplyRegOps(RegKeyNode& root, RegHive hive, const std::vector<RegOp>& ops, RegParseError& error);

// REGEDIT4 text of a whole hive: "REGEDIT4", a blank line, then every key (the root only
// when it holds values) as "[full path]", its values and a blank line; CRLF line ends.
std::string SerializeHive(const RegKeyNode& root, RegHive hive);
// The same for one key and everything below it, keyPath being its full Windows path
// ("HKEY_CURRENT_USER\Software"). Without the REGEDIT4 header when header is false.
std::string SerializeKey(const RegKeyNode& key, const std::string& keyPath, bool header = true);
