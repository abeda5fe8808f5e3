/*
 * Finds where the product is installed, using two registry keys and the user's Programs folder.
 * FindInstallation first probes both keys with plain API calls, so that an unreadable key is
 * reported instead of being taken for absence. Only after both probes succeed does it open the
 * keys and read InstallDir and UninstallString. ResolveInstallDir then turns those values into one
 * folder.
 */
#include "product/uninstall/Installation.h"

#include "platform/rtl/FileName.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/files/Machine.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Shell.h"

namespace uninstall {

namespace {

// Accepts only a drive-letter path such as C:\T. The values "C:", "C:foo" and "\\server\share"
// return false before NormalizePath is called, and NormalizePath's error code is discarded.
bool AbsolutePath(const std::string& p, std::string& full)
{
    // "X:\..." only: a relative value would be taken against whatever folder the
    // uninstaller happens to run in.
    if (p.size() < 3 || p[1] != ':' || !IsPathDelimiter(p[2])) return false;
    DWORD err = 0;
    return Machine::NormalizePath(p, full, err);
}

// A string value, or "" when the value is missing or of another type.
std::string ReadText(TRegistry& reg, const std::string& name)
{
    // ValueExists avoids a throw when the value is simply missing. Any Exception raised by the
    // read is folded into the same empty result.
    try {
        return reg.ValueExists(name) ? reg.ReadString(name) : std::string();
    } catch (const Exception&) {
        return {};
    }
}

// Whether a key exists; a failure other than "not there" is the registry's own.
bool KeyPresent(HKEY root, const char* rootName, const char* key, std::string& error)
{
    HKEY k = 0;
    const LONG rc = RegOpenKeyExA(root, key, 0, KEY_READ, &k);
    if (rc == ERROR_SUCCESS) {
        RegCloseKey(k);
        return true;
    }
    // Only the first unexpected return code is recorded, because the text is set only while it is
    // still empty, so the second probe cannot overwrite it.
    if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND && error.empty())
        error = std::string("The registry key ") + rootName + "\\" + key + " cannot be read (error " +
                std::to_string(rc) + ").";
    return false;
}

}  // namespace

bool ResolveInstallDir(const std::string& installDir, const std::string& uninstallString, std::string& dir,
                       std::string& why)
{
    std::string full;
    const std::string given = Trim(installDir);
    if (!given.empty() && AbsolutePath(given, full)) {
        dir = full;
        return true;
    }
    // The uninstall entry names the program, possibly quoted by another tool.
    std::string command = Trim(uninstallString);
    if (command.size() >= 2 && command.front() == '"' && command.back() == '"') command = command.substr(1, command.size() - 2);
    if (!command.empty() && AbsolutePath(command, full) && SameText(ExtractFileName(full), "uninstall.exe")) {
        dir = ExtractFileDir(full);
        return true;
    }
    if (!given.empty())
        why = "The registry value InstallDir does not name a folder: \"" + installDir + "\".";
    else if (!uninstallString.empty())
        why = "The registry value UninstallString does not name the uninstaller: \"" + uninstallString + "\".";
    else
        why = "The registry does not say where Tessaly v1.1 is installed.";
    return false;
}

Installation FindInstallation()
{
    Installation inst;
    KeyPresent(HKEY_USERS, "HKEY_USERS", kProductKey, inst.RegistryError);
    KeyPresent(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kUninstallKey, inst.RegistryError);
    // When a key cannot be read, it is unknown whether the product is present, so neither the
    // flags nor Dir are filled in.
    if (!inst.RegistryError.empty()) return inst;
    std::string installDir, uninstallString;
    {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_USERS);
        if (reg.OpenKeyReadOnly(kProductKey)) {
            inst.ProductKey = true;
            installDir = ReadText(reg, "InstallDir");
        }
    }
    {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly(kUninstallKey)) {
            inst.UninstallKey = true;
            uninstallString = ReadText(reg, "UninstallString");
        }
    }
    // Dir is resolved only when at least one key exists. On failure Dir stays empty and Problem
    // holds the reason.
    if (inst.Found() && !ResolveInstallDir(installDir, uninstallString, inst.Dir, inst.Problem)) inst.Dir.clear();
    const std::string programs = ProgramsFolderPath();
    // GroupDir stays empty when the Programs folder is unknown, and MakePlan then plans no group.
    if (!programs.empty()) inst.GroupDir = IncludeTrailingBackslash(programs) + kGroupName;
    return inst;
}

}  // namespace uninstall
