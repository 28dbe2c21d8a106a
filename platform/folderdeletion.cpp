#include "platform/folderdeletion.h"

#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/files.h"
#include "platform/textcompare.h"

namespace {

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
        const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer, kLongestDeletionPath, form);
        if (length > 0 && length < kLongestDeletionPath) return length;
    }
    return 0;
}

// Whether the entry at deletion.path, `name` in the folder whose final path
// is deletion.finalPath[0, finalLength), lies there itself. Wine shows a
// Unix symbolic link to a file as a plain file, whose final path is its
// target's, and deletes the target when asked to delete the link. Wine
// gives a name with a trailing dot or space without it in a final path.
// Leaves the entry's final path in deletion.reached.
bool liesInPlace(FolderDeletion& deletion, std::size_t finalLength, std::wstring_view name) {
    const std::size_t length = finalPathInto(deletion.path, deletion.reached);
    deletion.reachedLength = length;
    if (finalLength == 0 || length <= finalLength + 1 || deletion.reached[finalLength] != L'\\' ||
        !sameIgnoringCase({deletion.reached, finalLength}, {deletion.finalPath, finalLength})) {
        return false;
    }
    const std::wstring_view reached(deletion.reached + finalLength + 1, length - finalLength - 1);
    std::wstring_view trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == L'.' || trimmed.back() == L' ')) trimmed.remove_suffix(1);
    return sameIgnoringCase(reached, name) || sameIgnoringCase(reached, trimmed);
}

bool isDealtWith(const FolderDeletion& deletion) {
    return deletion.dealtWith != nullptr && sameIgnoringCase(deletion.path + deletion.prefix, deletion.dealtWith);
}

// Starts the search of the folder whose path is deletion.path[0, length) as
// the walk's level `depth`; false when its entries cannot be listed. The
// first entry is in deletion.entry.
bool enterFolder(FolderDeletion& deletion, int depth, std::size_t length, std::size_t finalLength) {
    if (length + 3 >= kLongestDeletionPath) return false;
    std::wcscpy(deletion.path + length, L"\\*");
    FolderDeletion::Level& level = deletion.levels[depth];
    level.search.reset(
        FindFirstFileExW(deletion.path, FindExInfoBasic, &deletion.entry, FindExSearchNameMatch, nullptr, 0));
    deletion.path[length] = L'\0';
    level.length = length;
    level.finalLength = finalLength;
    return level.search.valid();
}

// A link, which Windows marks as a reparse point, is deleted itself, never
// what it leads to, and is never left for the next start.
void deleteLink(const wchar_t* path, bool folder) {
    if (folder) {
        RemoveDirectoryW(path);
    } else {
        DeleteFileW(path);
    }
}

void deleteFile(const FolderDeletion& deletion) {
    if (deleteFileW(deletion.path) == 0 || deleteFileAtOnceW(deletion.path) == 0) return;
    if (!isDealtWith(deletion)) deleteAtRestart(deletion.path);
}

}  // namespace

// The tree is walked with one search for each folder on the way down, in
// deletion.levels, so that its depth costs no stack.
void deleteFolderContents(FolderDeletion& deletion, const wchar_t* folder, const wchar_t* dealtWith) {
    // A drive's path as Windows takes it without normalising it: a name
    // with a trailing dot or space is then that name.
    const bool drivePath = std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    deletion.prefix = drivePath ? 4 : 0;
    const std::size_t rootLength = deletion.prefix + std::wcslen(folder);
    if (rootLength + 1 >= kLongestDeletionPath) return;
    std::wcscpy(deletion.path, drivePath ? L"\\\\?\\" : L"");
    std::wcscpy(deletion.path + deletion.prefix, folder);
    deletion.dealtWith = dealtWith;

    int depth = 0;
    bool found = enterFolder(deletion, 0, rootLength, finalPathInto(deletion.path, deletion.finalPath));
    if (!found) return;
    for (;;) {
        FolderDeletion::Level& level = deletion.levels[depth];
        if (!found) {
            // The folder of this level has been emptied as far as it goes.
            level.search.reset();
            if (depth == 0) return;
            deletion.path[level.length] = L'\0';
            if (!RemoveDirectoryW(deletion.path)) deleteAtRestart(deletion.path);
            --depth;
            found = FindNextFileW(deletion.levels[depth].search.get(), &deletion.entry);
            continue;
        }
        const std::wstring_view name(deletion.entry.cFileName);
        const std::size_t entryLength = level.length + 1 + name.size();
        if (name != L"." && name != L".." && entryLength < kLongestDeletionPath) {
            deletion.path[level.length] = L'\\';
            std::wcscpy(deletion.path + level.length + 1, deletion.entry.cFileName);
            const DWORD attributes = deletion.entry.dwFileAttributes;
            const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                deleteLink(deletion.path, isFolder);
            } else if (liesInPlace(deletion, level.finalLength, name)) {
                if (attributes & FILE_ATTRIBUTE_READONLY) {
                    SetFileAttributesW(deletion.path, attributes & ~FILE_ATTRIBUTE_READONLY);
                }
                if (!isFolder) {
                    deleteFile(deletion);
                } else if (depth + 1 == kDeepestDeletedFolder) {
                    // As deep as the deletion goes: left for the next start as it is.
                    deleteAtRestart(deletion.path);
                } else {
                    // The folder's final path as the system gives it, for what lies in it.
                    std::wcscpy(deletion.finalPath + level.finalLength, deletion.reached + level.finalLength);
                    if (enterFolder(deletion, depth + 1, entryLength, deletion.reachedLength)) {
                        ++depth;
                        continue;
                    }
                    if (!RemoveDirectoryW(deletion.path)) deleteAtRestart(deletion.path);
                }
            }
        }
        found = FindNextFileW(level.search.get(), &deletion.entry);
    }
}

void deleteEmptiedFolder(const wchar_t* folder) {
    // Not empty: what it still holds goes at the next start before it.
    if (!RemoveDirectoryW(folder)) deleteAtRestart(folder);
}
