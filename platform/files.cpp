#include "platform/files.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "common/growingbuffer.h"
#include "common/text.h"
#include "platform/systemtext.h"

namespace {

constexpr DWORD kWriteChunk = 1 << 20;
// The longest path Windows takes, with its NUL.
constexpr std::size_t kLongestPath = 32768;
// The staged copy is read back through a buffer this small, so that checking
// it adds little to the memory the program needs.
constexpr DWORD kReadChunk = 64 << 10;

Error pathError(const std::string& op, const std::string& path) {
    return systemError(op, path, GetLastError());
}

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The files that the program opens lie in folders that others may write. A
// named pipe planted there learns no more of the elevated program than who it
// is (it cannot act as the administrator), and whatever is not a disk file
// is refused.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

Result<UniqueHandle> createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const auto wide = windowsPath(path);
    if (!wide) return {{}, systemError("open", path, ERROR_INVALID_NAME)};
    UniqueHandle file(
        CreateFileW(wide->c_str(), access, share, nullptr, disposition, flags | kNoImpersonation, nullptr));
    if (!file.valid()) {
        const DWORD code = GetLastError();
        if ((access & GENERIC_WRITE) != 0 && isDirectory(*wide)) {
            return {{}, operationError("open", path, "is a directory", code)};
        }
        return {{}, systemError("open", path, code)};
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {{}, operationError("open", path, "is not a disk file", ERROR_BAD_FILE_TYPE)};
    }
    return {std::move(file), std::nullopt};
}

constexpr DWORD kNoFollow = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

}  // namespace

std::optional<std::wstring> windowsPath(const std::string& path) { return toUtf16(path); }

Result<UniqueHandle> createNewFile(const std::string& path) {
    return createFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
}

Result<UniqueHandle> openReadOnlyLocked(const std::string& path) {
    return createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

Result<UniqueHandle> openExistingNoFollow(const std::string& path, FileAccess access) {
    const DWORD rights = access == FileAccess::readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return createFile(path, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, kNoFollow);
}

Result<UniqueHandle> createNewNoFollow(const std::string& path) {
    return createFile(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW,
                      kNoFollow);
}

bool isNameSurrogate(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

Result<LinkInformation> linkInformation(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandle(file, &information) ||
        !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag))) {
        return {{}, pathError("open", path)};
    }
    return {{isNameSurrogate(tag.FileAttributes, tag.ReparseTag), information.nNumberOfLinks}, std::nullopt};
}

bool deleteCreatedFile(UniqueHandle& file, const std::string& path) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool marked =
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
    file.reset();
    if (marked) return true;
    const auto wide = windowsPath(path);
    return wide && deleteFileW(wide->c_str()) == 0;
}

namespace {

// The first of `forms` in which the system gives the handle's final path.
Result<std::string> finalPathIn(HANDLE file, const std::string& path, std::initializer_list<DWORD> forms) {
    GrownBuffer<wchar_t> buffer;
    for (const DWORD form : forms) {
        buffer = fillGrowing<wchar_t>(MAX_PATH + 1, kLongestPath, [&](wchar_t* units, std::size_t room) {
            const DWORD length = GetFinalPathNameByHandleW(file, units, static_cast<DWORD>(room), form);
            return lengthOrNeededRoom(length, room, GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        });
        if (buffer.ok()) return {toUtf8(std::wstring_view(buffer.units.data(), buffer.units.size())), std::nullopt};
    }
    return {{}, systemError("open", path, buffer.failure)};
}

}  // namespace

Result<std::string> finalPathName(HANDLE file, const std::string& path) {
    // Wine has no NT form for a volume mounted below a drive's folder; the
    // form without a volume it has, below that volume's root (for the root
    // itself it has neither).
    return finalPathIn(file, path, {DWORD{VOLUME_NAME_NT}, DWORD{VOLUME_NAME_NONE}});
}

Result<std::string> dosFinalPathName(HANDLE file, const std::string& path) {
    return finalPathIn(file, path, {DWORD{VOLUME_NAME_DOS}});
}

Status truncateFile(HANDLE file, const std::string& path) {
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return pathError("open", path);
    return std::nullopt;
}

Status writeAll(HANDLE file, std::span<const unsigned char> bytes, const std::string& path) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return pathError("write", path);
        if (written == 0) return systemError("write", path, ERROR_WRITE_FAULT);
        bytes = bytes.subspan(written);
    }
    return std::nullopt;
}

Result<bool> hasContents(HANDLE file, std::span<const unsigned char> bytes, const std::string& path) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return {false, pathError("read", path)};
    if (static_cast<unsigned long long>(size.QuadPart) != bytes.size()) return {false, std::nullopt};
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {false, pathError("read", path)};

    std::vector<unsigned char> buffer(kReadChunk);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kReadChunk));
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), chunk, &read, nullptr)) return {false, pathError("read", path)};
        if (read == 0 || !std::equal(buffer.data(), buffer.data() + read, bytes.begin())) {
            return {false, std::nullopt};
        }
        bytes = bytes.subspan(read);
    }
    DWORD extra = 0;
    unsigned char probe = 0;
    if (!ReadFile(file, &probe, 1, &extra, nullptr)) return {false, pathError("read", path)};
    return {extra == 0, std::nullopt};
}

Status closeFile(UniqueHandle& file, const std::string& path) {
    if (!file.reset()) return pathError("close", path);
    return std::nullopt;
}

std::uint32_t deleteFileW(const wchar_t* path) { return DeleteFileW(path) ? 0 : GetLastError(); }

std::uint32_t deleteFileAtOnceW(const wchar_t* path) {
    // winbase.h and minwinbase.h declare these only for Windows 10 and later.
    constexpr DWORD kDelete = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    constexpr DWORD kIgnoreReadOnly = 0x10;
    constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    struct {
        DWORD Flags;
    } disposition{kDelete | kPosixSemantics | kIgnoreReadOnly};

    const UniqueHandle file(CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | kNoImpersonation, nullptr));
    if (!file.valid()) return GetLastError();
    if (!SetFileInformationByHandle(file.get(), kDispositionInfoEx, &disposition, sizeof(disposition))) {
        return GetLastError();
    }
    return 0;
}

std::uint32_t deleteFileAtRestart(const wchar_t* path) {
    return MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : GetLastError();
}

void pauseFor(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool folderExists(const std::string& path) {
    const auto wide = windowsPath(path);
    return wide && isDirectory(*wide);
}

bool pathExists(const std::string& path) {
    const auto wide = windowsPath(path);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // The attributes are the link's own; opening it follows the link, so a
    // link counts only when its target is there.
    UniqueHandle target(CreateFileW(wide->c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return target.valid() || GetLastError() == ERROR_SHARING_VIOLATION;
}
