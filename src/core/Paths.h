// File-name parts, as the library and its hosts take report and table names apart.
// Names are trimmed first; parts are answered in upper case (cp1252). Both "\" and "/" separate
// folders; a drive is a letter and a colon. Odd input gives empty parts, never an error.
#pragma once

#include <string>

namespace kw {

// "C:" for "c:\data\cust.dbf"; empty unless the name starts with a letter and a colon.
std::string ParseDrive(const std::string& name);
// "\DATA\": after the drive (last colon) up to and including the last separator.
std::string ParsePath(const std::string& name);
// "CUST": after the last separator or colon, without the extension.
std::string ParseWoExt(const std::string& name);
// ".DBF": from the last dot of the name part, cut to the dot and three characters.
std::string ParseExt(const std::string& name);
// ParseWoExt + ParseExt.
std::string ParseName(const std::string& name);
// ParseDrive + ParsePath.
std::string ParseFilePath(const std::string& name);
// ParseDrive + ParsePath + ParseWoExt.
std::string ParseAllWoExt(const std::string& name);

// The drive and folder of a name in its own case, for opening files: the trimmed text up to and
// including the last separator; "" when the name has no folder.
std::string FolderOf(const std::string& name);

}  // namespace kw
