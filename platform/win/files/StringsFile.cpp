/*
 * Loads and saves a TStrings through a TFileStream on a Windows path: loading opens the file for
 * reading with other writers shut out, and saving uses fmCreate.
 */
#include "platform/win/files/StringsFile.h"

#include "platform/win/files/FileStream.h"
#include "platform/win/files/SysFiles.h"

void LoadStringsFromFile(TStrings& Strings, const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    Strings.LoadFromStream(f);
}

void SaveStringsToFile(const TStrings& Strings, const std::string& FileName)
{
    TFileStream f(FileName, fmCreate);
    Strings.SaveToStream(f);
}
