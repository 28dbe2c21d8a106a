#include "main/errorbox.h"

#include <windows.h>

#include "common/text.h"
#include "platform/files.h"
#include "platform/messagebox.h"

const char* const kErrorBoxTitle = "ZEK Firmware Update Tool 2.2.1 Setup";

namespace {

std::string& stagedCopy() {
    static std::string path;
    return path;
}

}  // namespace

void messageBoxW(std::string_view text, unsigned flags) {
    const auto title = toUtf16(kErrorBoxTitle);
    const auto body = toUtf16(text);
    showMessageBox(body ? body->c_str() : nullptr, title ? title->c_str() : nullptr, flags);
}

void takeStagedCopy(const std::string& path) { stagedCopy() = path; }

void fatal(const std::string& message) {
    messageBoxW(message, MB_OK | MB_ICONERROR);
    if (!stagedCopy().empty()) deleteFile(stagedCopy());
    ExitProcess(1);
}
