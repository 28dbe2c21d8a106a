#include "common/paths.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the path element starting at `at`, up to the next separator.
std::size_t elementEnd(std::string_view path, std::size_t at) {
    while (at < path.size() && !isSeparator(path[at])) ++at;
    return at;
}

std::string withBackslashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

bool isDevicePrefix(std::string_view path) {
    return path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
           isSeparator(path[3]);
}

// Windows hands a path that begins with \\?\, written with backslashes,
// to the file system as it is: "." and ".." there are names, not steps.
// With a slash in the prefix it is a device path that Windows normalises.
bool isVerbatimPath(std::string_view path) { return path.substr(0, 4) == "\\\\?\\"; }

bool isUncElement(std::string_view element) {
    return element.size() == 3 && (element[0] == 'U' || element[0] == 'u') && (element[1] == 'N' || element[1] == 'n') &&
           (element[2] == 'C' || element[2] == 'c');
}

// The server and share name that begin at `at`, as in \\server\share: where
// they end, or 0 when either is missing.
std::size_t shareEnd(std::string_view path, std::size_t at) {
    if (at >= path.size() || isSeparator(path[at])) return 0;
    const std::size_t serverEnd = elementEnd(path, at);
    if (serverEnd + 1 >= path.size() || isSeparator(path[serverEnd + 1])) return 0;
    return elementEnd(path, serverEnd + 1);
}

// Where ".." took away what stood before it, a relative path may begin with
// an element that reads as a drive ("a\..\C:\x" would become "C:\x"): a
// ".\" before it keeps the path relative.
void keepRelative(std::string& cleaned) {
    if (cleaned.size() >= 2 && isDriveLetter(cleaned[0]) && cleaned[1] == ':') cleaned.insert(0, ".\\");
}

}  // namespace

std::string_view volumeName(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return path.substr(0, 2);
    if (isDevicePrefix(path)) {
        // \\?\ and \\.\ lead into the device namespace: "?" or "." is no
        // server, and UNC there is followed by the server and the share.
        const std::size_t nameEnd = elementEnd(path, 4);
        if (nameEnd == 4) return {};
        if (isUncElement(path.substr(4, nameEnd - 4))) {
            const std::size_t end = shareEnd(path, nameEnd + 1);
            return end == 0 ? std::string_view() : path.substr(0, end);
        }
        return path.substr(0, nameEnd);
    }
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return {};
    const std::size_t end = shareEnd(path, 2);
    return end == 0 ? std::string_view() : path.substr(0, end);
}

bool namesItsRootWithoutSeparator(std::string_view volume) {
    if (volume.size() < 2 || !isSeparator(volume[0])) return false;
    if (!isDevicePrefix(volume)) return true;  // \\server\share
    const std::size_t nameEnd = elementEnd(volume, 4);
    return isUncElement(volume.substr(4, nameEnd - 4));
}

bool isAbsolutePath(std::string_view path) {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) return true;
    // Two separators begin a share or a device path, which names one place
    // only when it is whole: "\\\x" and "\\server\" name none, and cleaned
    // they are folders of the current drive.
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]) && !volumeName(path).empty();
}

std::string cleanPath(std::string_view path) {
    const std::string_view volume = volumeName(path);
    const std::string_view rest = path.substr(volume.size());
    if (rest.empty()) {
        if (volume.size() > 2) return withBackslashes(volume);  // a bare share
        return std::string(volume) + ".";
    }

    const bool rooted = isSeparator(rest[0]);
    // Without a volume, the prefix does not stay: the path is a rooted one.
    const bool verbatim = isVerbatimPath(volume);
    std::vector<std::string_view> elements;
    std::size_t keptParents = 0;  // leading ".." of a relative path
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t end = elementEnd(rest, at);
        const std::string_view element = rest.substr(at, end - at);
        at = end + 1;
        if (element.empty()) continue;
        if (verbatim) {
            elements.push_back(element);
            continue;
        }
        if (element == ".") continue;
        if (element == "..") {
            if (elements.size() > keptParents) {
                elements.pop_back();
            } else if (!rooted) {
                elements.push_back(element);
                ++keptParents;
            }
            continue;
        }
        elements.push_back(element);
    }

    std::string out = withBackslashes(volume);
    if (rooted) out += '\\';
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += '\\';
        out += elements[i];
    }
    if (!rooted && elements.empty()) out += '.';
    if (volume.empty() && !rooted) keepRelative(out);
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return name.empty() ? std::string() : cleanPath(name);
    std::string joined(folder);
    const char last = folder.back();
    if (isSeparator(last)) {
        while (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
    } else if (last != ':' || isSeparator(folder.front())) {
        // Only a bare drive is drive-relative: in a share or a device path,
        // a colon is part of a name such as \\?\C:.
        joined += '\\';
    }
    joined += name;
    return cleanPath(joined);
}

std::string folderOf(std::string_view path) {
    const std::size_t volumeLength = volumeName(path).size();
    std::size_t end = path.size();
    while (end > volumeLength && !isSeparator(path[end - 1])) --end;
    return cleanPath(path.substr(0, end));
}
