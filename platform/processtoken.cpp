#include "platform/processtoken.h"

#include <cstddef>

#include "platform/handle.h"
#include "platform/systemlibrary.h"

std::vector<unsigned char> tokenUser(HANDLE process) {
    const SystemLibrary advapi32(L"advapi32.dll");
    const auto openToken = advapi32.function<decltype(&::OpenProcessToken)>("OpenProcessToken");
    const auto information = advapi32.function<decltype(&::GetTokenInformation)>("GetTokenInformation");
    if (openToken == nullptr || information == nullptr) return {};
    UniqueHandle token;
    if (!openToken(process, TOKEN_QUERY, token.put())) return {};

    // A TOKEN_USER with its SID behind it; a SID takes at most 68 bytes.
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD needed = 0;
    if (!information(token.get(), TokenUser, buffer, sizeof(buffer), &needed)) return {};
    const auto* sid = static_cast<const SID*>(reinterpret_cast<const TOKEN_USER*>(buffer)->User.Sid);
    const std::size_t size = offsetof(SID, SubAuthority) + sid->SubAuthorityCount * sizeof(DWORD);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(bytes, bytes + size);
}

std::vector<unsigned char> processTokenUser() { return tokenUser(GetCurrentProcess()); }
