#include "installer/runinner.h"

#include <cstdio>

#include "common/text.h"
#include "platform/process.h"

namespace {

constexpr const char* kSilentSwitches = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";

}  // namespace

std::string exitStatusText(std::uint32_t exitCode) {
    if (exitCode < 65536) return "exit status " + std::to_string(exitCode);
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%lx", static_cast<unsigned long>(exitCode));
    return std::string("exit status 0x") + hex;
}

std::string innerCommandLine(const std::string& path) {
    return "\"" + path + "\" " + kSilentSwitches;
}

Status runInner(const std::string& path) {
    auto ran = runCapturingOutput(path, innerCommandLine(path));
    Error reason;
    std::string output;
    if (ran.error) {
        reason = std::move(*ran.error);
    } else if (ran.value.exitCode != 0) {
        reason = makeError(exitStatusText(ran.value.exitCode), ran.value.exitCode);
        output = std::move(ran.value.output);
    } else {
        return std::nullopt;
    }
    std::string text = reason.text + "\n\n" + trimSpace(output);
    return wrapError(std::move(text), std::move(reason));
}
