#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "platform/handle.h"

// The options file beside the updater: its launcher takes the line as a Java
// option, and the updater then sees Windows 10 as the system's name.
inline constexpr std::string_view compatIniName = "zekupdater.l4j.ini";
inline constexpr std::string_view compatIni = "-Dos.name=\"Windows 10\"\n";
static_assert(compatIni.size() == 23);

// Whether a handle opened at `path` may be the options file: an "is a link"
// error when it reached another file (a name surrogate reparse point, a file
// with a second name, or a final path whose last name is not the options
// file's, compared without letter case).
using PlaceCheck = Status (*)(HANDLE file, const std::string& path);
Status refuseAnotherFile(HANDLE file, const std::string& path);

// Writes compatIni as the whole of the options file in the install folder,
// replacing any earlier contents; the folder must exist. A file that holds
// compatIni already is left as it is, also when it cannot be written. Never
// writes through a link in the file's place: `check` refuses what the open
// reached. Gives an "open", "write" or "close" error for the file's path.
Status writeCompatIni(const std::string& installFolder, PlaceCheck check = refuseAnotherFile);
