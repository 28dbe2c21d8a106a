#include "launch/shellexecute.h"

#include "common/paths.h"
#include "platform/comautomation.h"

namespace {

constexpr const char* kMethod = "ShellExecute";
constexpr const char* kVerb = "open";
constexpr std::int32_t kShowNormal = SW_SHOWNORMAL;

}  // namespace

Status invokeShellExecute(IDispatch* shell, const std::string& updaterPath) {
    const auto method = dispatchIdOf(shell, kMethod);
    if (method.error) return method.error;

    // File, vArgs, vDir, vOperation, vShow.
    DispatchArguments arguments;
    for (const std::string& text : {updaterPath, std::string(), folderOf(updaterPath), std::string(kVerb)}) {
        if (auto failed = arguments.addString(text)) return failed;
    }
    if (auto failed = arguments.addInt32(kShowNormal)) return failed;
    return invokeMethod(shell, method.value, kMethod, arguments);
}
