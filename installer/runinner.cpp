#include "installer/runinner.h"

#include <algorithm>
#include <charconv>

#include "common/plaintext.h"
#include "common/text.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace {

constexpr const char* kSilentSwitches = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";

}  // namespace

std::string exitStatusText(std::uint32_t exitCode) {
    if (exitCode < 65536) return "exit status " + std::to_string(exitCode);
    // Not the C library's formatting, which would bring a whole printf into the program.
    char hex[8];
    char* end = std::to_chars(hex, hex + sizeof(hex), exitCode, 16).ptr;
    return "exit status 0x" + std::string(hex, end);
}

std::string innerCommandLine(const std::string& path) {
    return "\"" + path + "\" " + kSilentSwitches;
}

std::string shownOutput(std::string_view keptOutput) {
    // Trimmed before and after its controls are taken out: white space that
    // is a control (a form feed) and white space behind an escape sequence
    // (a colour reset after the last line) both go.
    return trimSpace(plainText(trimSpace(keptOutput)));
}

Status runInner(const std::string& path, const std::string& stagingFolder) {
    const std::wstring environment = ownEnvironmentWith({{"TMP", stagingFolder}, {"TEMP", stagingFolder}});
    auto ran = runCapturingOutput(path, innerCommandLine(path), environment, stagingFolder);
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
    std::string text = reason.text + "\n\n" + shownOutput(output);
    return wrapError(std::move(text), std::move(reason));
}

std::string_view installerOutput(const Error& failure) {
    if (failure.cause == nullptr) return {};
    const std::size_t reasonAndGap = failure.cause->text.size() + 2;
    return std::string_view(failure.text).substr(std::min(reasonAndGap, failure.text.size()));
}
