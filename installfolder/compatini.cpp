#include "installfolder/compatini.h"

#include <windows.h>

#include <span>

#include "common/paths.h"
#include "platform/files.h"

namespace {

const std::span<const unsigned char> kCompatIniBytes(reinterpret_cast<const unsigned char*>(compatIni.data()),
                                                     compatIni.size());

bool sameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The setup runs elevated in a folder that others may be able to write: a
// link named like the options file would have it write another file. Windows
// shows such a link as a reparse point, or as a second name of that file;
// Wine shows a Unix symbolic link only in the path that the handle reached.
// A folder on the way that is a link is fine: the file reached there still
// has the options file's name.
Status refuseAnotherFile(HANDLE file, const std::string& path) {
    const auto links = linkInformation(file, path);
    if (links.error) return links.error;
    if (links.value.nameSurrogate || links.value.names > 1) return operationError("open", path, "is a link");
    const auto reached = finalPathName(file, path);
    if (reached.error) return reached.error;
    const std::string_view reachedPath = reached.value;
    const std::string_view reachedName = reachedPath.substr(reachedPath.find_last_of("\\/") + 1);
    if (!sameNameIgnoringAsciiCase(reachedName, compatIniName)) return operationError("open", path, "is a link");
    return std::nullopt;
}

namespace {

struct OpenedFile {
    UniqueHandle handle;
    bool existed = false;
};

// The options file itself, for reading and writing, created when there is
// none. A file that this open created and `check` then refuses is deleted,
// through the handle where it can be: the create may have been turned to
// another place, and nothing of the setup's stays there. A file that was
// there before is left alone.
Result<OpenedFile> openForWriting(const std::string& path, PlaceCheck check) {
    auto file = openExistingNoFollow(path, FileAccess::readWrite);
    const bool existed = !file.error || file.error->code != ERROR_FILE_NOT_FOUND;
    if (!existed) {
        file = createNewNoFollow(path);
        if (file.error && (file.error->code == ERROR_FILE_EXISTS || file.error->code == ERROR_ALREADY_EXISTS)) {
            // What has the name cannot be opened: a link to nowhere.
            return {{}, operationError("open", path, "exists although it could not be opened", file.error->code)};
        }
    }
    if (file.error) return {{}, std::move(file.error)};
    if (Status refused = check(file.value.get(), path)) {
        if (!existed) deleteCreatedFile(file.value, path);
        return {{}, std::move(refused)};
    }
    return {{std::move(file.value), existed}, std::nullopt};
}

// Whether the options file, which cannot be written, holds compatIni already.
bool holdsCompatIniAlready(const std::string& path, PlaceCheck check) {
    const auto file = openExistingNoFollow(path, FileAccess::read);
    if (file.error || check(file.value.get(), path)) return false;
    const auto same = hasContents(file.value.get(), kCompatIniBytes, path);
    return !same.error && same.value;
}

bool mayBeReadOnly(const Error& openError) {
    return openError.code == ERROR_ACCESS_DENIED || openError.code == ERROR_SHARING_VIOLATION;
}

}  // namespace

Status writeCompatIni(const std::string& installFolder, PlaceCheck check) {
    const std::string path = joinPath(installFolder, compatIniName);
    auto file = openForWriting(path, check);
    if (file.error) {
        if (mayBeReadOnly(*file.error) && holdsCompatIniAlready(path, check)) return std::nullopt;
        return file.error;
    }
    UniqueHandle& handle = file.value.handle;
    if (file.value.existed) {
        // A file that holds compatIni already is left as it is.
        const auto same = hasContents(handle.get(), kCompatIniBytes, path);
        if (!same.error && same.value) return closeFile(handle, path);
        if (Status cut = truncateFile(handle.get(), path)) return cut;
    }
    Status written = writeAll(handle.get(), kCompatIniBytes, path);
    Status closed = closeFile(handle, path);
    return written ? written : closed;
}
