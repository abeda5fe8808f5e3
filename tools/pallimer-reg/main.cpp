// pallimer-reg: looks at and changes the registry of an emulated machine.
//
//   pallimer-reg [--root DIR] query KEY [VALUE]   the key's values and subkeys, or one value
//   pallimer-reg [--root DIR] export KEY FILE     the key and everything below it as REGEDIT4
//   pallimer-reg [--root DIR] import FILE         applies a REGEDIT4 file
//
// KEY is a full path starting with a root name (HKEY_LOCAL_MACHINE\Software) or its short
// form (HKLM\Software). FILE "-" is standard output or input. The machine root is DIR,
// else $PALLIMER_ROOT, else the user's default machine. Exit status: 0 done, 1 failed,
// 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/StrUtils.h"
#include "platform/win/files/Machine.h"
#include "platform/win/registry/RegistryStore.h"

namespace {

// Prints the usage text and returns 2, the status the header gives for wrong usage.
int Usage()
{
    std::fprintf(stderr,
                 "usage: pallimer-reg [--root DIR] query KEY [VALUE]\n"
                 "       pallimer-reg [--root DIR] export KEY FILE\n"
                 "       pallimer-reg [--root DIR] import FILE\n");
    return 2;
}

// Converts the ANSI message back to UTF-8 for the terminal and returns 1, so callers can write
// "return Fail(...)" to end a command as failed.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "pallimer-reg: %s\n", AnsiToUtf8(message).c_str());
    return 1;
}

// A parsed KEY argument: the hive from the root name and the key names below it, outermost first;
// an empty Path means the hive's root itself.
struct KeyName {
    RegHive Hive;
    std::vector<std::string> Path;
};

bool ParseKey(const std::string& text, KeyName& key, std::string& error)
{
    // Names reach us in the terminal's UTF-8; the registry holds ANSI.
    const std::string ansi = Utf8ToAnsi(text);
    // With no backslash, bs is npos and substr(0, npos) takes the whole text, so "HKLM" alone is
    // read as a root name with an empty Path.
    const size_t bs = ansi.find('\\');
    if (!RegHiveFromRootName(ansi.substr(0, bs), key.Hive)) {
        error = "unknown root key in \"" + ansi + "\"";
        return false;
    }
    if (key.Hive == RegHive::DynData) {
        error = "HKEY_DYN_DATA lives only in the memory of a running program";
        return false;
    }
    key.Path.clear();
    if (bs == std::string::npos) return true;
    // Trailing backslashes are dropped, so "HKLM\Software\" names the same key as "HKLM\Software".
    std::string rest = ansi.substr(bs + 1);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    size_t start = 0;
    while (start < rest.size()) {
        size_t n = rest.find('\\', start);
        if (n == std::string::npos) n = rest.size();
        // A doubled backslash, as in "HKLM\a\\b", gives a zero-length name here and is refused
        // rather than skipped.
        if (n == start) {
            error = "empty key name in \"" + ansi + "\"";
            return false;
        }
        key.Path.push_back(rest.substr(start, n - start));
        start = n + 1;
    }
    return true;
}

const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_UNKNOWN";
    }
}

// Renders one value's data on a single line: strings up to their first NUL, four-byte DWORDs in
// hex, multi-strings with "\0" between parts, and anything else as raw hex bytes.
std::string ShowData(const RegValue& v)
{
    if (v.Type == REG_SZ || v.Type == REG_EXPAND_SZ) return v.Data.substr(0, v.Data.find('\0'));
    // A REG_DWORD whose size is not 4 falls through to the raw hex dump below.
    if (v.Type == REG_DWORD && v.Data.size() == 4) {
        uint32_t n = 0;
        // Builds the number from little-endian bytes, last byte first: data 10 27 00 00 gives
        // 0x2710.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.Data[static_cast<size_t>(i)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", n);
        return buf;
    }
    if (v.Type == REG_MULTI_SZ) {
        // Trailing NULs are removed first, so "a\0b\0\0" shows as a\0b and not a\0b\0\0.
        std::string s = v.Data;
        while (!s.empty() && s.back() == '\0') s.pop_back();
        return StringReplaceAll(s, std::string(1, '\0'), "\\0");
    }
    std::string hex;
    char buf[4];
    for (unsigned char c : v.Data) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
    }
    return hex;
}

// Runs fn on the key of name; fullPath gets the key's stored spelling.
template <typename F>
int WithKey(const KeyName& name, F fn)
{
    // rc carries fn's status out of the callback, whose own return is reserved for the store's
    // error code.
    int rc = 0;
    DWORD e = RegistryStore::Read(name.Hive, [&](const RegKeyNode& root) -> DWORD {
        const RegKeyNode* k = &root;
        std::string full = RegHiveRootName(name.Hive);
        for (const auto& c : name.Path) {
            // Each lookup uses the stored node, and its Name, not the typed component, goes into
            // full, so the printed path has the registry's spelling.
            k = k->FindSubKey(c);
            if (!k) return ERROR_FILE_NOT_FOUND;
            full += "\\" + k->Name;
        }
        // A failure inside fn still gives ERROR_SUCCESS here; it comes back through rc instead.
        rc = fn(*k, full);
        return ERROR_SUCCESS;
    });
    if (e == ERROR_FILE_NOT_FOUND) return Fail("the key does not exist");
    if (e) return Fail("cannot read the registry: " + RegistryStore::LastErrorText());
    return rc;
}

int Query(const KeyName& name, const char* valueName)
{
    return WithKey(name, [&](const RegKeyNode& k, const std::string& full) -> int {
        if (valueName) {
            const RegValue* v = k.FindValue(Utf8ToAnsi(valueName));
            if (!v) return Fail("the value does not exist");
            std::printf("%s\n", AnsiToUtf8(ShowData(*v)).c_str());
            return 0;
        }
        // Without a value name, prints the key's full path, then one indented line per value, then
        // each subkey's full path after a blank line.
        std::printf("%s\n", AnsiToUtf8(full).c_str());
        for (const auto& [folded, v] : k.Values)
            std::printf("    %s    %s    %s\n", v.Name.empty() ? "(Default)" : AnsiToUtf8(v.Name).c_str(),
                        TypeName(v.Type), AnsiToUtf8(ShowData(v)).c_str());
        for (const auto& [folded, c] : k.SubKeys) std::printf("\n%s\\%s\n", AnsiToUtf8(full).c_str(), AnsiToUtf8(c->Name).c_str());
        return 0;
    });
}

int Export(const KeyName& name, const std::string& file)
{
    return WithKey(name, [&](const RegKeyNode& k, const std::string& full) -> int {
        // An empty Path means the whole hive is exported with SerializeHive; any deeper key goes
        // through SerializeKey under its stored full path.
        const std::string text = name.Path.empty() ? SerializeHive(k, name.Hive) : SerializeKey(k, full);
        if (file == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : Fail("cannot write standard output");
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // The stream is checked only after close, so a failed open, a failed write or a failed
        // final flush all end in the same error.
        out.close();
        if (!out) return Fail("cannot write " + file);
        return 0;
    });
}

int Import(const std::string& file)
{
    std::string text;
    if (file == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        text = s.str();
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Fail("cannot read " + file);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    RegParseError err;
    std::vector<RegOp> ops;
    // Only when the text parses are its operations scanned, so a file naming HKEY_DYN_DATA is
    // refused before RegistryStore::Import is called.
    if (ParseRegText(text, ops, err)) {
        for (const auto& op : ops)
            if (op.Hive == RegHive::DynData)
                return Fail(file + ": HKEY_DYN_DATA lives only in the memory of a running program");
    }
    // The store reports failure through err, whose text is shown with the file name; the numeric
    // code itself is not printed.
    if (DWORD e = RegistryStore::Import(text, err)) {
        (void)e;
        return Fail(file + ": " + err.Text());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // --root is recognised only as the first argument, and it sets the machine root before any
    // command reads the registry.
    if (args.size() >= 2 && args[0] == "--root") {
        Machine::SetRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    const std::string cmd = args[0];
    if (cmd == "import") {
        if (args.size() != 2) return Usage();
        return Import(args[1]);
    }
    // query accepts KEY with an optional VALUE and export needs both KEY and FILE; any other
    // count, or an unknown command, prints the usage text.
    if ((cmd == "query" && (args.size() == 2 || args.size() == 3)) || (cmd == "export" && args.size() == 3)) {
        KeyName key;
        std::string error;
        if (!ParseKey(args[1], key, error)) return Fail(error);
        if (cmd == "query") return Query(key, args.size() == 3 ? args[2].c_str() : nullptr);
        return Export(key, args[2]);
    }
    return Usage();
}
