/*
 * Splits a command's arguments into operands, flags and valued options, answers lookups on the
 * result, spots help requests and turns the level flags into a compression level. Parse fills an
 * Args that Has, Value and LevelOf then read. Parse does not know "-h" or "--help" and throws for
 * them unless a command lists them, so WantsHelp is asked first.
 */
#include "tools/lzdpack/CommandLine.h"

#include <algorithm>

#include "codec/Lzh_op.h"

bool Args::Has(const std::string& flag) const
{
    // A plain linear search; a flag given twice is stored twice and still found.
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::string Args::Value(const std::string& name, const std::string& def) const
{
    std::string r = def;
    // Scans every pair without stopping, so a later pair overrides an earlier one: "-C a -C b"
    // gives "b" for "-C".
    for (const auto& [k, v] : values)
        if (k == name) r = v;
    return r;
}

Args Parse(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
           const std::vector<std::string>& valued)
{
    Args a;
    bool operandsOnly = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        // An empty string, a lone "-", anything not starting with '-', and everything after "--"
        // (even "--x") are kept as operands in order.
        if (operandsOnly || s.empty() || s[0] != '-' || s == "-") {
            a.operands.push_back(s);
            continue;
        }
        if (s == "--") {
            operandsOnly = true;
            continue;
        }
        std::string name = s, value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split, at the first '=': "--root=a=b" gives name
        // "--root" and value "a=b", while "-C=x" stays whole and is looked up as it is.
        if (size_t eq = s.find('='); eq != std::string::npos && s.rfind("--", 0) == 0) {
            name = s.substr(0, eq);
            value = s.substr(eq + 1);
            inlineValue = true;
        }
        // A flag written with '=' (such as "--fast=1") is not taken as a flag; unless that name is
        // also valued, it falls to the unknown-option error, which quotes the whole argument.
        if (std::find(flags.begin(), flags.end(), name) != flags.end() && !inlineValue) {
            a.flags.push_back(name);
        } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
            if (!inlineValue) {
                // The next argument is taken whatever it is, even one starting with '-'; a valued
                // option given last throws instead.
                if (i + 1 >= argv.size()) throw UsageError("option " + name + " needs a value");
                value = argv[++i];
            }
            a.values.emplace_back(name, value);
        } else {
            throw UsageError("unknown option " + s);
        }
    }
    return a;
}

bool WantsHelp(const std::vector<std::string>& argv)
{
    for (const std::string& s : argv) {
        // "--help" after "--" is an operand, so it does not ask for help.
        if (s == "--") return false;
        if (s == "--help" || s == "-h") return true;
    }
    return false;
}

const std::vector<std::string>& LevelFlags()
{
    static const std::vector<std::string> flags = {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9", "--fast", "--best"};
    return flags;
}

int LevelOf(const Args& a)
{
    int level = kLzhDefaultLevel;
    for (const std::string& f : a.flags) {
        // Each level flag overwrites the level in order, so the last one wins: "-9 --fast" gives
        // kLzhMinLevel, and "-7" gives '7' - '0' = 7.
        if (f == "--fast") level = kLzhMinLevel;
        else if (f == "--best") level = kLzhMaxLevel;
        else if (f.size() == 2 && f[0] == '-' && f[1] >= '1' && f[1] <= '9') level = f[1] - '0';
    }
    return level;
}
