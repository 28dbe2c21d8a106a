#include "support/unixlink.h"

#include <windows.h>

#include <cstdint>

#include "common/text.h"

// Wine's own export, in no Windows header; only its type is used.
extern "C" char* CDECL wine_get_unix_file_name(const wchar_t* path);

namespace {

}  // namespace

std::string unixPath(const std::string& path) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto unixFileName = kernel == nullptr ? nullptr
                                                : reinterpret_cast<decltype(&::wine_get_unix_file_name)>(reinterpret_cast<void*>(
                                                      GetProcAddress(kernel, "wine_get_unix_file_name")));
    const auto wide = toUtf16(path);
    char* name = unixFileName == nullptr || !wide ? nullptr : unixFileName(wide->c_str());
    if (name == nullptr) return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

namespace {

// Wine 8 makes no links (its CreateSymbolicLinkW does nothing) and cannot
// delete one that leads nowhere, so Linux does both itself: the i386 system
// calls symlink (83) and unlink (10).
int linuxCall(int number, const char* first, const char* second = nullptr) {
    int result = 0;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(first), "c"(second) : "memory");
    return result;
}

constexpr int kSymlink = 83;
constexpr int kUnlink = 10;
constexpr int kStat = 106;
constexpr int kChmod = 15;

}  // namespace

ScopedUnixSymlink::ScopedUnixSymlink(const std::string& link, const std::string& target)
    : unixLink_(unixPath(link)) {
    const std::string unixTarget = unixPath(target);
    made_ = !unixLink_.empty() && !unixTarget.empty() &&
            linuxCall(kSymlink, unixTarget.c_str(), unixLink_.c_str()) == 0;
}

ScopedUnixSymlink::~ScopedUnixSymlink() {
    if (made_) linuxCall(kUnlink, unixLink_.c_str());
}

long unixMode(const std::string& path) {
    const std::string linuxPath = unixPath(path);
    // The i386 kernel's struct stat: st_dev and st_ino (4 bytes each), then
    // st_mode (2 bytes); 64 bytes in all.
    alignas(4) unsigned char status[128] = {};
    if (linuxPath.empty() || linuxCall(kStat, linuxPath.c_str(), reinterpret_cast<const char*>(status)) != 0) return -1;
    return status[8] | (status[9] << 8);
}

bool setUnixMode(const std::string& path, long mode) {
    const std::string linuxPath = unixPath(path);
    return !linuxPath.empty() &&
           linuxCall(kChmod, linuxPath.c_str(), reinterpret_cast<const char*>(static_cast<std::intptr_t>(mode))) == 0;
}
