// File-type declarations of programs: any bytes give at most the limit of types, each
// within its field rules, and the MIME package made of them is well formed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/desktop/DesktopFileTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto types = DesktopMenu::ParseFileTypes(text);
    if (types.size() > DesktopMenu::kMaxFileTypes) std::abort();
    for (const auto& t : types) {
        if (t.Mime.find_first_of("<>&\"\t\n") != std::string::npos || t.Glob.compare(0, 2, "*.") != 0 ||
            t.Option.compare(0, 2, "--") != 0 || t.Comment.empty())
            std::abort();
        // A file named by the glob, starting with the magic, is of the type.
        if (!DesktopMenu::IsOfType(t, "a" + t.Glob.substr(1), t.Magic + "rest")) std::abort();
    }
    const std::string package = DesktopMenu::MimePackage(types);
    if (package.find("</mime-info>") == std::string::npos) std::abort();
    return 0;
}
