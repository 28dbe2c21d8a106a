#include "platform/protectedfolder.h"

#include <string_view>

#include "common/paths.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/folderdeletion.h"
#include "platform/systemtext.h"
#include "platform/textcompare.h"

namespace {

// Full access (FA) for SYSTEM and Administrators, for the folder and, by
// object and container inheritance (OICI), for all that is created inside.
constexpr const wchar_t* kProtectedFolder = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// The same as NTFS reads it back, with the list marked as built by the
// rules of inheritance (auto-inherited, AI).
constexpr const wchar_t* kProtectedFolderAutoInherited = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

constexpr const char* kNotAsMade = "its security is not as the program made it";

Result<UniqueHandle> openFolder(const std::string& path, DWORD access, DWORD share, DWORD flags) {
    const auto wide = windowsPath(path);
    if (!wide) return {{}, systemError("open", path, ERROR_INVALID_NAME)};
    UniqueHandle folder(
        CreateFileW(wide->c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    if (!folder.valid()) return {{}, systemError("open", path, GetLastError())};
    return {std::move(folder), std::nullopt};
}

}  // namespace

Result<LocalSecurityDescriptor> protectedFolderSecurity() { return securityFromSddl(kProtectedFolder); }

bool isProtectedFolderSecurity(PSECURITY_DESCRIPTOR descriptor) {
    const std::wstring sddl = ownerAndDaclSddl(descriptor);
    return sddl == kProtectedFolder || sddl == kProtectedFolderAutoInherited;
}

Status createProtectedFolder(const std::string& path) {
    const auto wide = windowsPath(path);
    if (!wide) return systemError("open", path, ERROR_INVALID_NAME);
    auto security = protectedFolderSecurity();
    if (security.error) return systemError("open", path, security.error->code);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.value.get(), FALSE};
    if (!CreateDirectoryW(wide->c_str(), &attributes)) return systemError("open", path, GetLastError());
    return std::nullopt;
}

Result<UniqueHandle> openFolderToHold(const std::string& path) {
    // Without access to its data (to list it), a handle's sharing would keep
    // nobody out.
    return openFolder(path, READ_CONTROL | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OPEN_REPARSE_POINT);
}

bool folderOpensForDeletion(const std::string& path) {
    return !openFolder(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       FILE_FLAG_OPEN_REPARSE_POINT)
                .error;
}

std::wstring folderSecurityText(HANDLE folder) {
    const auto security = fileOwnerAndDacl(folder);
    return security.error ? std::wstring() : ownerAndDaclSddl(security.value.get());
}

Result<UniqueHandle> openFolderToRead(const std::string& path) {
    return openFolder(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
}

bool systemKeepsSecurityAsGiven() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

std::uint32_t attributesByHandle(HANDLE file, DWORD& attributes) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag))) return GetLastError();
    attributes = tag.FileAttributes;
    return 0;
}

Status checkProtectedFolder(HANDLE folder, const std::string& path, const std::string& parentFinal,
                            const ProtectedFolderChecks& checks) {
    DWORD attributes = 0;
    if (const std::uint32_t code = checks.attributes(folder, attributes)) return systemError("open", path, code);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return systemError("open", path, ERROR_DIRECTORY);
    // A junction opened as itself has the final path expected of the folder.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return systemError("open", path, ERROR_CANT_ACCESS_FILE);
    // Only an elevated program or the system can give a folder Administrators
    // as its owner: one that another program put in its place has another.
    if (checks.compareSecurity) {
        auto security = fileOwnerAndDacl(folder);
        if (security.error) return systemError("open", path, security.error->code);
        if (!isProtectedFolderSecurity(security.value.get())) {
            return operationError("open", path, kNotAsMade, ERROR_INVALID_OWNER);
        }
    }
    auto reached = finalPathName(folder, path);
    if (reached.error) return std::move(reached.error);
    const std::size_t lastSeparator = path.find_last_of("\\/");
    const std::string name = path.substr(lastSeparator == std::string::npos ? 0 : lastSeparator + 1);
    std::string expected = parentFinal;
    if (expected.empty() || expected.back() != '\\') expected += '\\';
    expected += name;
    const auto wideReached = toUtf16(reached.value);
    const auto wideExpected = toUtf16(expected);
    if (!wideReached || !wideExpected || !sameIgnoringCase(*wideReached, *wideExpected)) {
        return systemError("open", path, ERROR_BAD_PATHNAME);
    }
    return std::nullopt;
}

bool volumeKeepsSecurity(HANDLE folder) {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_PERSISTENT_ACLS) != 0;
}

bool isOnRemoteVolume(HANDLE folder) {
    FILE_REMOTE_PROTOCOL_INFO protocol{};
    protocol.StructureVersion = 1;
    protocol.StructureSize = sizeof(protocol);
    return GetFileInformationByHandleEx(folder, FileRemoteProtocolInfo, &protocol, sizeof(protocol)) != 0;
}

std::optional<std::string> driveLetterPath(const std::string& dosFinalPath) {
    constexpr std::string_view kLongPathPrefix = "\\\\?\\";
    std::string_view rest(dosFinalPath);
    if (rest.starts_with(kLongPathPrefix)) rest.remove_prefix(kLongPathPrefix.size());
    // A drive's volume is its letter and colon; a share's and a device's are longer.
    if (volumeName(rest).size() != 2 || rest.size() < 3 || rest[2] != '\\') return std::nullopt;
    return std::string(rest);
}

std::vector<FoundEntry> matchingEntries(const std::string& pattern) {
    std::vector<FoundEntry> found;
    const auto wide = windowsPath(pattern);
    WIN32_FIND_DATAW entry;
    const FolderSearch search(
        wide ? FindFirstFileExW(wide->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0) : nullptr);
    if (!search.valid()) return found;
    do {
        found.push_back({toUtf8(entry.cFileName), entry.dwFileAttributes});
    } while (FindNextFileW(search.get(), &entry));
    return found;
}

Result<std::string> windowsFolderEntry(const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        const DWORD code = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        return {{}, makeError("temporary folder: " + systemText(code), code)};
    }
    std::string path = toUtf8(std::wstring_view(folder, length));
    if (path.back() != '\\') path += '\\';
    return {path + name, std::nullopt};
}

Result<std::string> windowsTempFolder() { return windowsFolderEntry("Temp"); }
