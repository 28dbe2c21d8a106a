#include "platform/protectedfolder.h"

#include <cwchar>
#include <cwctype>
#include <string_view>

#include "common/text.h"
#include "platform/files.h"
#include "platform/systemtext.h"
#include "platform/textcompare.h"

namespace {

// Full access (FA) for SYSTEM and Administrators, for the folder and, by
// object and container inheritance (OICI), for all that is created inside.
constexpr const wchar_t* kProtectedFolder = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// The same as NTFS reads it back, with the list marked as built by the
// rules of inheritance (auto-inherited, AI).
constexpr const wchar_t* kProtectedFolderAutoInherited = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The longest path Windows takes, with its NUL.
constexpr std::size_t kLongestPath = 32768;
// How deep the deletion goes into folders inside folders: what an installer
// unpacks lies one or two levels down.
constexpr int kDeepestFolder = 16;

// A search of a folder's entries, which FindClose ends (it is no kernel
// handle).
using FolderSearch = Unique<HANDLE, &FindClose, &isOpenHandle>;

Result<UniqueHandle> openFolder(const std::string& path, DWORD access, DWORD share, DWORD flags) {
    const auto wide = windowsPath(path);
    if (!wide) return {{}, systemError("open", path, ERROR_INVALID_NAME)};
    UniqueHandle folder(
        CreateFileW(wide->c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    if (!folder.valid()) return {{}, systemError("open", path, GetLastError())};
    return {std::move(folder), std::nullopt};
}

// Buffers of the deletion, which may allocate nothing: the path of the
// folder being emptied, to which the names inside are added and taken off
// again; its final path, which grows alike; the final path of an entry
// inside it; the entry just found, kept out of the recursion's frames so
// that a deep tree needs little stack. Placed in .bss by name: with
// -fdata-sections, mingw's GCC gives each zero-filled variable a .data
// section of its own, which would put these 192 KiB of zeros into the
// program's file.
__attribute__((section(".bss"))) wchar_t deletionPath[kLongestPath];
__attribute__((section(".bss"))) wchar_t deletionFinalPath[kLongestPath];
__attribute__((section(".bss"))) wchar_t reachedPath[kLongestPath];
__attribute__((section(".bss"))) WIN32_FIND_DATAW deletionEntry;
const wchar_t* deletionDealtWith = nullptr;
// The "\\?\" put before a drive's path in deletionPath: its length.
std::size_t deletionPrefix = 0;

// Whether the entry at deletionPath is deletionDealtWith, which is given
// without the prefix.
bool isDealtWith() {
    return deletionDealtWith != nullptr && sameIgnoringCase(deletionPath + deletionPrefix, deletionDealtWith);
}

void deleteAtRestart(const wchar_t* path) { static_cast<void>(deleteFileAtRestart(path)); }

// The final path of the file or folder at `path`, not following a link in
// its place, into `buffer`: its length, 0 when the system cannot tell. Wine
// has no NT form for a volume mounted below a drive's folder; the form
// without a volume it has.
std::size_t finalPathInto(const wchar_t* path, wchar_t* buffer) {
    constexpr DWORD kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const UniqueHandle file(CreateFileW(path, FILE_READ_ATTRIBUTES, kAnySharing, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return 0;
    for (const DWORD form : {DWORD{VOLUME_NAME_NT}, DWORD{VOLUME_NAME_NONE}}) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer, kLongestPath, form);
        if (length > 0 && length < kLongestPath) return length;
    }
    return 0;
}

// Whether the entry at deletionPath, `name` in the folder whose final path
// is deletionFinalPath[0, finalLength), lies there itself. Wine shows a Unix
// symbolic link to a file as a plain file, whose final path is its
// target's, and deletes the target when asked to delete the link. Wine
// gives a name with a trailing dot or space without it in a final path.
// Leaves the entry's final path in reachedPath[0, reachedLength).
std::size_t reachedLength = 0;
bool liesInPlace(std::size_t finalLength, std::wstring_view name) {
    const std::size_t length = finalPathInto(deletionPath, reachedPath);
    reachedLength = length;
    if (finalLength == 0 || length <= finalLength + 1 || reachedPath[finalLength] != L'\\' ||
        !sameIgnoringCase({reachedPath, finalLength}, {deletionFinalPath, finalLength})) {
        return false;
    }
    const std::wstring_view reached(reachedPath + finalLength + 1, length - finalLength - 1);
    std::wstring_view trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == L'.' || trimmed.back() == L' ')) trimmed.remove_suffix(1);
    return sameIgnoringCase(reached, name) || sameIgnoringCase(reached, trimmed);
}

// Deletes what the folder in deletionPath[0, length) holds; its final path
// is deletionFinalPath[0, finalLength), empty when unknown. A link, which
// Windows marks as a reparse point, is deleted itself, never what it leads
// to; what is not in its place (a link that Wine does not mark) is left.
// Deeper than kDeepestFolder, and where a deletion fails, what is there is
// listed for the next start instead, what a folder holds before the folder.
// NOLINTNEXTLINE(misc-no-recursion): each level is one folder of a bounded path
void deleteContentsAt(std::size_t length, std::size_t finalLength, int depth) {
    if (length + 3 >= kLongestPath) return;
    std::wcscpy(deletionPath + length, L"\\*");
    const FolderSearch search(
        FindFirstFileExW(deletionPath, FindExInfoBasic, &deletionEntry, FindExSearchNameMatch, nullptr, 0));
    if (!search.valid()) return;
    const bool deleting = depth < kDeepestFolder;
    do {
        const std::wstring_view name(deletionEntry.cFileName);
        if (name == L"." || name == L".." || length + 1 + name.size() >= kLongestPath) continue;
        deletionPath[length] = L'\\';
        std::wcscpy(deletionPath + length + 1, deletionEntry.cFileName);
        const std::size_t entryLength = length + 1 + name.size();
        const DWORD attributes = deletionEntry.dwFileAttributes;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!link && !liesInPlace(finalLength, name)) continue;
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            SetFileAttributesW(deletionPath, attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!folder) {
            if (deleting && DeleteFileW(deletionPath)) continue;
            if (!isDealtWith()) deleteAtRestart(deletionPath);
            continue;
        }
        if (!link) {
            // The folder's final path as the system gives it, for what lies in it.
            const std::size_t entryFinalLength = reachedLength;
            std::wcscpy(deletionFinalPath + finalLength, reachedPath + finalLength);
            deleteContentsAt(entryLength, entryFinalLength, depth + 1);
            deletionPath[entryLength] = L'\0';
        }
        if (!deleting || !RemoveDirectoryW(deletionPath)) deleteAtRestart(deletionPath);
    } while (FindNextFileW(search.get(), &deletionEntry));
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
            return systemError("open", path, ERROR_INVALID_OWNER);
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

Result<std::string> windowsTempFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        const DWORD code = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        return {{}, makeError("temporary folder: " + systemText(code), code)};
    }
    std::string path = toUtf8(std::wstring_view(folder, length));
    if (path.back() != '\\') path += '\\';
    return {path + "Temp", std::nullopt};
}

void deleteFolderContents(const wchar_t* folder, const wchar_t* dealtWith) {
    // A drive's path as Windows takes it without normalising it: a name
    // with a trailing dot or space is then that name.
    const bool drivePath = std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    deletionPrefix = drivePath ? 4 : 0;
    const std::size_t length = deletionPrefix + std::wcslen(folder);
    if (length + 1 >= kLongestPath) return;
    std::wcscpy(deletionPath, drivePath ? L"\\\\?\\" : L"");
    std::wcscpy(deletionPath + deletionPrefix, folder);
    deletionDealtWith = dealtWith;
    deleteContentsAt(length, finalPathInto(deletionPath, deletionFinalPath), 0);
}

std::uint32_t removeFolderW(const wchar_t* path) { return RemoveDirectoryW(path) ? 0 : GetLastError(); }
