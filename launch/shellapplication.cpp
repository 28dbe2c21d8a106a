#include "launch/shellapplication.h"

namespace {

constexpr const char* kProgId = "Shell.Application";
constexpr DWORD kContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

}  // namespace

Result<ShellApplication> createShellApplication() {
    auto classId = classFromProgId(kProgId);
    if (classId.error) classId = classFromString(kProgId);
    if (classId.error) return {{}, std::move(classId.error)};

    ShellApplication shell;
    HRESULT result = createInstance(classId.value, kContext, IID_IUnknown, outInterface(shell.object));
    if (result != S_OK) return {{}, comError(std::string("CoCreateInstance ") + kProgId, result)};
    result = shell.object.get()->QueryInterface(IID_IDispatch, outInterface(shell.dispatch));
    if (result != S_OK) return {{}, comError(std::string("QueryInterface IDispatch of ") + kProgId, result)};
    return {std::move(shell), std::nullopt};
}
