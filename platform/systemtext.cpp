#include "platform/systemtext.h"

#include <windows.h>

#include "common/text.h"

namespace {

constexpr std::uint32_t kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr std::uint32_t kSystemDefault = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
constexpr std::uint32_t kRoom = 300;

}  // namespace

std::uint32_t formatMessageW(std::uint32_t code, std::uint32_t language, wchar_t* buffer, std::uint32_t room) {
    return FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                          buffer, room, nullptr);
}

std::string systemText(std::uint32_t code, const MessageLookup& lookup) {
    wchar_t buffer[kRoom];
    // Whatever stops the US English lookup (no such language in the message
    // table, no language pack file for it, ...), the system's own language
    // may still have the message.
    std::uint32_t length = lookup(code, kUsEnglish, buffer, kRoom);
    if (length == 0) length = lookup(code, kSystemDefault, buffer, kRoom);
    if (length == 0) return "winapi error #" + std::to_string(code);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
    return toUtf8(std::wstring_view(buffer, length));
}

Error systemError(const std::string& op, const std::string& path, std::uint32_t code) {
    return operationError(op, path, systemText(code), code);
}
