// lzdpack: raw LZH streams and archives from the command line.
//
// Exit status: 0 done, 1 failed (one line on standard error), 2 wrong command line
// (the message and the usage on standard error).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/StrUtils.h"
#include "tools/lzdpack/CommandLine.h"
#include "tools/lzdpack/Commands.h"
#include "tools/lzdpack/HostNames.h"
#include "tools/lzdpack/Output.h"

namespace {

// Every level writes streams that any reader of the format expands.
#define LEVELS_HELP                                                                             \
    "-1 ... -9 choose between speed and size: -1 (also --fast) packs fastest, -9 (also --best)\n" \
    "packs smallest; the default, -6, packs faster than gzip -6 and within about 2% of -9's\n"    \
    "size. The last one given counts."

// One row per command: how it is shown in the usage and help, and which function runs it.
struct Command {
    const char* name;
    const char* usage;   // after "lzdpack "
    const char* help;    // what it does and its options
    // When true, the command's help also prints kOutputRules.
    bool writes;         // follows the output rules
    TCommandFn run;
};

// Usage lines are printed in this order, and main picks the first row whose name matches exactly.
const Command kCommands[] = {
    {"compress", "compress [-1 .. -9] [IN [OUT]]",
     "Packs IN (or standard input) into one raw stream on OUT (or standard output).\n\n"
     LEVELS_HELP,
     true, CmdCompress},
    {"expand", "expand [IN [OUT]]", "Unpacks one raw stream from IN (or standard input) to OUT (or standard output).",
     true, CmdExpand},
    {"create", "create ARCHIVE PATH... [-1 .. -9] [--recurse] [--directory-info none|relative|full] [--root DIR] [--add]",
     "Packs files into ARCHIVE. A PATH that is a directory stands for the files in it (and below it\n"
     "with --recurse); its last part may be a mask of * and ?. --add keeps the entries of an existing\n"
     "ARCHIVE and adds the new ones after them.\n\n"
     LEVELS_HELP,
     true, CmdCreate},
    {"list", "list ARCHIVE [--raw]", "Shows the entries (--raw: the archive's file list lines).", false, CmdList},
    {"extract",
     "extract ARCHIVE [-C DIR] [--use-directory-names] [--no-overwrite] [--skip-existing] [--restore-dates] "
     "[--restore-attributes]",
     "Unpacks every entry into DIR (default: the current directory), keeping stored folders with\n"
     "--use-directory-names. An existing file is replaced unless --no-overwrite (stop with an error)\n"
     "or --skip-existing (keep it) is given.",
     true, CmdExtract},
    {"test", "test ARCHIVE", "Expands every entry to nowhere and checks its length.", false, CmdTest},
    {"stamp", "stamp FILE... [--attributes N] [--date \"YYYY-MM-DD HH:MM:SS\"]",
     "Sets the attributes and local last-write date that an archive will record.", false, CmdStamp},
};

void Usage(FILE* to)
{
    std::fprintf(to, "usage: lzdpack COMMAND [ARGS]   (lzdpack COMMAND --help for one command)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
    std::fprintf(to, "\nFiles are host paths; for compress and expand a missing IN or OUT, or \"-\", means\n"
                     "standard input or output. Exit status: 0 done, 1 failed, 2 wrong command line.\n\n%s",
                 kOutputRules);
}

int Run(const Command& c, const std::vector<std::string>& args)
{
    // Made fresh for each run and passed to the command, whose Win calls fill it, so the catch
    // below can turn Windows names back into the user's.
    THostNames names;
    try {
        // Checked before the command parses, since Parse would reject "--help"; help goes to
        // standard output with status 0.
        if (WantsHelp(args)) {
            std::printf("usage: lzdpack %s\n\n%s\n", c.usage, c.help);
            if (c.writes) std::printf("\n%s", kOutputRules);
            return 0;
        }
        return c.run(args, names);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "lzdpack %s: %s\nusage: lzdpack %s\n", c.name, e.Message().c_str(), c.usage);
        return 2;
    } catch (const ECommandError& e) {
        // These messages are already in the user's terms and are printed as they are.
        std::fprintf(stderr, "lzdpack %s: %s\n", c.name, e.Message().c_str());
    } catch (const Exception& e) {
        // The components' messages: Windows names and Windows-1252, maybe several lines.
        std::string m = StringReplaceAll(names.Message(e.Message()), "\r\n", " ");
        // A component message is rewritten through names, with its CRLF breaks joined into one
        // line.
        std::fprintf(stderr, "lzdpack %s: %s\n", c.name, m.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lzdpack %s: %s\n", c.name, e.what());
    }
    // Every failure other than a usage error ends here with status 1.
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // With no command, the usage goes to standard error with status 2.
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    std::string name = argv[1];
    // Top-level help goes to standard output with status 0.
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(stdout);
        return 0;
    }
    // The command receives only the arguments after its name.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : kCommands)
        if (name == c.name) return Run(c, args);
    // An unknown command is a wrong command line: status 2 and the usage.
    std::fprintf(stderr, "lzdpack: unknown command \"%s\"\n", name.c_str());
    Usage(stderr);
    return 2;
}
