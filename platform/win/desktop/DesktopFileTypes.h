// File types that programs of the machine open, as the host desktop learns them.
//
// A program (a host executable) declares the types it opens in its ELF section
// ".filetypes": UTF-8 text, one type a line, five fields separated by tabs:
//
//   application/x-tessaly-help   *.hlp   TESSALY HELP   --help-file   Tessaly help
//   MIME type                    glob    magic          option        what it is called
//
// The glob is "*." and an extension (letters and digits); the magic, which may be empty,
// is text the file starts with (letters, digits, space, '.', '_', '-'); the option is
// what the program takes before the file's path ("--" and lower-case letters, digits,
// '-'). A line that breaks a rule is skipped; at most kMaxFileTypes lines count.
//
// The desktop menu turns the declarations of a group's programs into a shared MIME info
// package ($XDG_DATA_HOME/mime/packages) and a hidden handler entry, so that the desktop
// opens such files with the program, and starts a shortcut to such a file with the
// program directly.
#pragma once

#include <string>
#include <vector>

namespace DesktopMenu {

struct FileType {
    std::string Mime, Glob, Magic, Option, Comment;
};

constexpr size_t kMaxFileTypes = 16;

std::vector<FileType> ParseFileTypes(const std::string& text);

// Whether a file of this name, starting with these bytes, is of the type (the glob's
// extension ignores case; the magic must match exactly).
bool IsOfType(const FileType& type, const std::string& fileName, const std::string& head);

// Text for XML: the markup characters and quotes escaped.
std::string XmlText(const std::string& s);

// The shared MIME info package that describes the types.
std::string MimePackage(const std::vector<FileType>& types);

// Brings the desktop's caches of data home in line with its MIME packages and desktop
// entries (update-mime-database, update-desktop-database, when the host has them). A
// cache left describing nothing (no package, no type handled) is removed, with the
// folders that leaves empty, so a home looks as before the first package came.
void UpdateDesktopCaches(const std::string& dataHome);

}  // namespace DesktopMenu
