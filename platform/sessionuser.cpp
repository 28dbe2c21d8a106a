#include "platform/sessionuser.h"

#include <userenv.h>
#include <wtsapi32.h>

#include "common/text.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/processtoken.h"
#include "platform/systemlibrary.h"
#include "platform/unique.h"

namespace {

struct SessionUserCalls {
    SystemLibrary wtsapi32{L"wtsapi32.dll"};
    SystemLibrary userenv{L"userenv.dll"};
    SystemLibrary advapi32{L"advapi32.dll"};
    decltype(&::WTSQueryUserToken) userToken = wtsapi32.function<decltype(&::WTSQueryUserToken)>("WTSQueryUserToken");
    decltype(&::WTSQuerySessionInformationW) sessionInformation =
        wtsapi32.function<decltype(&::WTSQuerySessionInformationW)>("WTSQuerySessionInformationW");
    decltype(&::WTSFreeMemory) freeMemory = wtsapi32.function<decltype(&::WTSFreeMemory)>("WTSFreeMemory");
    decltype(&::CreateEnvironmentBlock) createEnvironment =
        userenv.function<decltype(&::CreateEnvironmentBlock)>("CreateEnvironmentBlock");
    decltype(&::DestroyEnvironmentBlock) destroyEnvironment =
        userenv.function<decltype(&::DestroyEnvironmentBlock)>("DestroyEnvironmentBlock");
    decltype(&::CreateProcessAsUserW) createProcessAsUser =
        advapi32.function<decltype(&::CreateProcessAsUserW)>("CreateProcessAsUserW");

    bool canStart() const {
        return userToken != nullptr && createEnvironment != nullptr && destroyEnvironment != nullptr &&
               createProcessAsUser != nullptr;
    }
    bool canAsk() const { return sessionInformation != nullptr && freeMemory != nullptr; }
};

const SessionUserCalls& sessionUserCalls() {
    static const SessionUserCalls calls;
    return calls;
}

BOOL destroyEnvironment(void* block) { return sessionUserCalls().destroyEnvironment(block); }

void freeSessionText(wchar_t* text) { sessionUserCalls().freeMemory(text); }

using EnvironmentBlock = Unique<void*, &destroyEnvironment>;
using SessionText = Unique<wchar_t*, &freeSessionText>;

}  // namespace

SessionUserStart startAsSessionUser(DWORD session, const std::string& application, const std::string& commandLine,
                                    const std::string& folder) {
    const SessionUserCalls& calls = sessionUserCalls();
    if (!calls.canStart()) return {};
    const auto wideApplication = windowsPath(application);
    auto wideCommandLine = toUtf16(commandLine);
    const auto wideFolder = windowsPath(folder);
    if (!wideApplication || !wideCommandLine || !wideFolder) return {};

    UniqueHandle token;
    if (!calls.userToken(session, token.put())) return {SessionUserOutcome::noUserToken, GetLastError()};
    EnvironmentBlock environment;
    if (!calls.createEnvironment(environment.put(), token.get(), FALSE)) return {};

    wchar_t usersDesktop[] = L"winsta0\\default";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = usersDesktop;
    PROCESS_INFORMATION started{};
    const auto create = [&](DWORD flags) {
        return calls.createProcessAsUser(token.get(), wideApplication->c_str(), wideCommandLine->data(), nullptr,
                                         nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT | flags, environment.get(),
                                         wideFolder->c_str(), &startup, &started) != FALSE;
    };
    // A job that allows no breakaway refuses the flag with "access denied".
    bool created = create(CREATE_BREAKAWAY_FROM_JOB);
    if (!created && GetLastError() == ERROR_ACCESS_DENIED) created = create(0);
    if (!created) return {};
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    return {SessionUserOutcome::started, ERROR_SUCCESS};
}

std::vector<unsigned char> desktopShellUser() {
    const SystemLibrary user32(L"user32.dll");
    const auto shellWindow = user32.function<decltype(&::GetShellWindow)>("GetShellWindow");
    const auto windowThreadProcess =
        user32.function<decltype(&::GetWindowThreadProcessId)>("GetWindowThreadProcessId");
    if (shellWindow == nullptr || windowThreadProcess == nullptr) return {};
    HWND shell = shellWindow();
    if (shell == nullptr) return {};
    // The process that owns the shell's window, 0 once the window has gone.
    const auto shellProcess = [&] {
        DWORD process = 0;
        return windowThreadProcess(shell, &process) != 0 ? process : 0;
    };
    const DWORD owner = shellProcess();
    if (owner == 0) return {};
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner));
    if (!process.valid()) return {};
    // The shell may have ended between the two calls and its process id
    // been given to another process: the window, which lives only as long
    // as its process, still being its own tells that the handle is the
    // shell's.
    if (shellProcess() != owner) return {};
    return tokenUser(process.get());
}

bool someoneSignedInAt(DWORD session) {
    const SessionUserCalls& calls = sessionUserCalls();
    if (!calls.canAsk()) return false;
    SessionText user;
    DWORD bytes = 0;
    if (!calls.sessionInformation(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, user.put(), &bytes)) return false;
    return user.get() != nullptr && user.get()[0] != L'\0';
}
