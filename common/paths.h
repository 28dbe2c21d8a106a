#pragma once

#include <string>
#include <string_view>

// Windows path handling on UTF-8 texts. Both slashes count as separators.

// The leading volume: a drive letter with its colon, a share given as two
// separators, server and share name, or a device path: \\?\ or \\.\ and the
// device's name (\\?\C:, \\.\pipe), or UNC, server and share in full
// (\\?\UNC\server\share). Empty when the path has none.
std::string_view volumeName(std::string_view path);

// Whether the volume alone names its root folder, as a share does. A drive
// ("C:", that drive's current folder) and a device ("\\?\C:", the volume
// itself) need the root's separator.
bool namesItsRootWithoutSeparator(std::string_view volume);

// The shortest equivalent path: backslashes only, no repeated separators,
// no "." elements, ".." resolved where the element before it is known, no
// trailing separator except the root's. Empty becomes "."; a bare drive
// becomes the drive followed by ".". It names the same volume and is
// absolute exactly when the path is: a relative path that would begin with
// a drive once ".." is resolved keeps ".\" before it ("a\..\C:\x" gives
// ".\C:\x"). Windows does not normalise a path that begins with \\?\ in
// backslashes: there "." and ".." are names, kept as they are, which
// Windows refuses ("\\?\C:\Prod\..\x" stays as it is).
std::string cleanPath(std::string_view path);

// Whether the path names one place whatever the current folder and drive:
// a drive letter, a colon and a separator, or a whole share or device path
// (two leading separators and a volume: server and share name, or a
// device's name). "C:", "C:x", "\\x", "\\\x", "\\server\" and "x" are
// relative.
bool isAbsolutePath(std::string_view path);

// The folder and the name with one backslash between them, except after a
// bare drive's colon (a drive-relative path stays drive-relative) and after a
// separator that the folder already ends in; then cleaned.
std::string joinPath(std::string_view folder, std::string_view name);

// Everything up to the last separator, cleaned; the volume is kept whole.
std::string folderOf(std::string_view path);
