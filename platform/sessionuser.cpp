#include "platform/sessionuser.h"

#include <userenv.h>
#include <wtsapi32.h>

#include "common/text.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/systemlibrary.h"
#include "platform/unique.h"

namespace {

struct SessionUserCalls {
    SystemLibrary wtsapi32{L"wtsapi32.dll"};
    SystemLibrary userenv{L"userenv.dll"};
    SystemLibrary advapi32{L"advapi32.dll"};
    decltype(&::WTSQueryUserToken) userToken = wtsapi32.function<decltype(&::WTSQueryUserToken)>("WTSQueryUserToken");
    decltype(&::CreateEnvironmentBlock) createEnvironment =
        userenv.function<decltype(&::CreateEnvironmentBlock)>("CreateEnvironmentBlock");
    decltype(&::DestroyEnvironmentBlock) destroyEnvironment =
        userenv.function<decltype(&::DestroyEnvironmentBlock)>("DestroyEnvironmentBlock");
    decltype(&::CreateProcessAsUserW) createProcessAsUser =
        advapi32.function<decltype(&::CreateProcessAsUserW)>("CreateProcessAsUserW");

    bool loaded() const {
        return userToken != nullptr && createEnvironment != nullptr && destroyEnvironment != nullptr &&
               createProcessAsUser != nullptr;
    }
};

const SessionUserCalls& sessionUserCalls() {
    static const SessionUserCalls calls;
    return calls;
}

BOOL destroyEnvironment(void* block) { return sessionUserCalls().destroyEnvironment(block); }

using EnvironmentBlock = Unique<void*, &destroyEnvironment>;

}  // namespace

SessionUserStart startAsSessionUser(DWORD session, const std::string& application, const std::string& commandLine,
                                    const std::string& folder) {
    const SessionUserCalls& calls = sessionUserCalls();
    if (!calls.loaded()) return SessionUserStart::failed;
    const auto wideApplication = windowsPath(application);
    auto wideCommandLine = toUtf16(commandLine);
    const auto wideFolder = windowsPath(folder);
    if (!wideApplication || !wideCommandLine || !wideFolder) return SessionUserStart::failed;

    UniqueHandle token;
    if (!calls.userToken(session, token.put())) return SessionUserStart::noSignedInUser;
    EnvironmentBlock environment;
    if (!calls.createEnvironment(environment.put(), token.get(), FALSE)) return SessionUserStart::failed;

    wchar_t usersDesktop[] = L"winsta0\\default";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = usersDesktop;
    PROCESS_INFORMATION started{};
    if (!calls.createProcessAsUser(token.get(), wideApplication->c_str(), wideCommandLine->data(), nullptr, nullptr,
                                   FALSE, CREATE_UNICODE_ENVIRONMENT, environment.get(), wideFolder->c_str(), &startup,
                                   &started)) {
        return SessionUserStart::failed;
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    return SessionUserStart::started;
}
