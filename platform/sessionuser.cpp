#include "platform/sessionuser.h"

#include <userenv.h>
#include <wtsapi32.h>

#include <cstddef>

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
    decltype(&::WTSQuerySessionInformationW) sessionInformation =
        wtsapi32.function<decltype(&::WTSQuerySessionInformationW)>("WTSQuerySessionInformationW");
    decltype(&::WTSFreeMemory) freeMemory = wtsapi32.function<decltype(&::WTSFreeMemory)>("WTSFreeMemory");
    decltype(&::CreateEnvironmentBlock) createEnvironment =
        userenv.function<decltype(&::CreateEnvironmentBlock)>("CreateEnvironmentBlock");
    decltype(&::DestroyEnvironmentBlock) destroyEnvironment =
        userenv.function<decltype(&::DestroyEnvironmentBlock)>("DestroyEnvironmentBlock");
    decltype(&::CreateProcessAsUserW) createProcessAsUser =
        advapi32.function<decltype(&::CreateProcessAsUserW)>("CreateProcessAsUserW");
    decltype(&::LookupAccountNameW) lookupAccountName =
        advapi32.function<decltype(&::LookupAccountNameW)>("LookupAccountNameW");

    bool canStart() const {
        return userToken != nullptr && createEnvironment != nullptr && destroyEnvironment != nullptr &&
               createProcessAsUser != nullptr;
    }
    bool canName() const {
        return sessionInformation != nullptr && freeMemory != nullptr && lookupAccountName != nullptr;
    }
};

const SessionUserCalls& sessionUserCalls() {
    static const SessionUserCalls calls;
    return calls;
}

BOOL destroyEnvironment(void* block) { return sessionUserCalls().destroyEnvironment(block); }
void freeSessionText(wchar_t* text) { sessionUserCalls().freeMemory(text); }

using EnvironmentBlock = Unique<void*, &destroyEnvironment>;
using SessionText = Unique<wchar_t*, &freeSessionText>;

// One of the session's names; empty when it cannot be read.
std::wstring sessionName(DWORD session, WTS_INFO_CLASS which) {
    SessionText text;
    DWORD bytes = 0;
    if (!sessionUserCalls().sessionInformation(WTS_CURRENT_SERVER_HANDLE, session, which, text.put(), &bytes)) {
        return {};
    }
    return text.get();
}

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

std::vector<unsigned char> sessionUserSid(DWORD session) {
    const SessionUserCalls& calls = sessionUserCalls();
    if (!calls.canName()) return {};
    const std::wstring user = sessionName(session, WTSUserName);
    const std::wstring domain = sessionName(session, WTSDomainName);
    // Without both, the name could be another account's, or the domain's own.
    if (user.empty() || domain.empty()) return {};
    const std::wstring account = domain + L"\\" + user;

    alignas(SID) unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    wchar_t foundDomain[256];
    DWORD foundDomainSize = ARRAYSIZE(foundDomain);
    SID_NAME_USE use = SidTypeUnknown;
    if (!calls.lookupAccountName(nullptr, account.c_str(), sid, &sidSize, foundDomain, &foundDomainSize, &use) ||
        use != SidTypeUser) {
        return {};
    }
    const std::size_t size =
        offsetof(SID, SubAuthority) + reinterpret_cast<const SID*>(sid)->SubAuthorityCount * sizeof(DWORD);
    return std::vector<unsigned char>(sid, sid + size);
}
