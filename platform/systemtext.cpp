#include "platform/systemtext.h"

#include <windows.h>

#include "common/text.h"

namespace {

constexpr std::uint32_t kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr std::uint32_t kSystemDefault = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
// Most messages fit into the first room; FormatMessageW takes at most 64 KiB.
constexpr std::size_t kFirstRoom = 300;
constexpr std::size_t kMaxRoom = 32 * 1024;

// What the system says when it has the message table but not the language:
// no such language in it, or no language file (MUI) for it.
bool isMissingLanguage(std::uint32_t failure) {
    return failure == ERROR_RESOURCE_LANG_NOT_FOUND || failure == ERROR_MUI_FILE_NOT_FOUND ||
           failure == ERROR_MUI_FILE_NOT_LOADED;
}

}  // namespace

FillOutcome formatSystemMessage(std::uint32_t code, std::uint32_t language, wchar_t* buffer, std::size_t room) {
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        language, buffer, static_cast<DWORD>(room), nullptr);
    if (length != 0) return filled(length);
    const DWORD failure = GetLastError();
    // It does not say how much room the message needs.
    if (failure == ERROR_INSUFFICIENT_BUFFER) return tooSmall(0, failure);
    return failedWith(failure);
}

std::string systemText(std::uint32_t code, const MessageLookup& lookup) {
    const auto read = [&](std::uint32_t language) {
        return fillGrowing<wchar_t>(kFirstRoom, kMaxRoom, [&](wchar_t* buffer, std::size_t room) {
            return lookup(code, language, buffer, room);
        });
    };
    auto message = read(kUsEnglish);
    if (!message.ok() && isMissingLanguage(message.failure)) message = read(kSystemDefault);
    if (!message.ok()) return "winapi error #" + std::to_string(code);
    std::wstring_view text(message.units.data(), message.units.size());
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
    return toUtf8(text);
}

Error systemError(const std::string& op, const std::string& path, std::uint32_t code) {
    return operationError(op, path, systemText(code), code);
}
