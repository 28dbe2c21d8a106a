#include "platform/systemtext.h"

#include <windows.h>

#include "common/text.h"

namespace {

constexpr DWORD kUsEnglish = 0x409;
constexpr DWORD kSystemDefault = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
constexpr DWORD kRoom = 300;

// Zero when the system has no message in that language or it does not fit.
DWORD formatMessage(std::uint32_t code, DWORD language, wchar_t (&buffer)[kRoom]) {
    return FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                          code, language, buffer, kRoom, nullptr);
}

}  // namespace

std::string systemText(std::uint32_t code) {
    wchar_t buffer[kRoom];
    DWORD length = formatMessage(code, kUsEnglish, buffer);
    if (length == 0 && GetLastError() == ERROR_RESOURCE_LANG_NOT_FOUND) {
        length = formatMessage(code, kSystemDefault, buffer);
    }
    if (length == 0) return "winapi error #" + std::to_string(code);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
    return toUtf8(std::wstring_view(buffer, length));
}

Error systemError(const std::string& op, const std::string& path, std::uint32_t code) {
    return operationError(op, path, systemText(code), code);
}
