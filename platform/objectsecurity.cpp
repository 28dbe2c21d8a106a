#include "platform/objectsecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/systemlibrary.h"

namespace {

// Owner Administrators; a protected list that allows all access to
// Administrators and SYSTEM, and so none to anyone else.
constexpr const wchar_t* kAdministratorsOnly = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";

struct SecurityCalls {
    SystemLibrary advapi32{L"advapi32.dll"};
    decltype(&::ConvertStringSecurityDescriptorToSecurityDescriptorW) fromSddl =
        advapi32.function<decltype(&::ConvertStringSecurityDescriptorToSecurityDescriptorW)>(
            "ConvertStringSecurityDescriptorToSecurityDescriptorW");
    decltype(&::GetSecurityInfo) securityInfo = advapi32.function<decltype(&::GetSecurityInfo)>("GetSecurityInfo");
    decltype(&::IsWellKnownSid) isWellKnownSid = advapi32.function<decltype(&::IsWellKnownSid)>("IsWellKnownSid");
    decltype(&::ConvertSecurityDescriptorToStringSecurityDescriptorW) toSddl =
        advapi32.function<decltype(&::ConvertSecurityDescriptorToStringSecurityDescriptorW)>(
            "ConvertSecurityDescriptorToStringSecurityDescriptorW");
};

using LocalText = Unique<wchar_t*, &freeLocal>;

const SecurityCalls& securityCalls() {
    static const SecurityCalls calls;
    return calls;
}

}  // namespace

Result<LocalSecurityDescriptor> securityFromSddl(const wchar_t* sddl) {
    const SecurityCalls& calls = securityCalls();
    if (calls.fromSddl == nullptr) return {{}, makeError("security descriptor", ERROR_PROC_NOT_FOUND)};
    LocalSecurityDescriptor descriptor;
    if (!calls.fromSddl(sddl, SDDL_REVISION_1, descriptor.put(), nullptr)) {
        return {{}, makeError("security descriptor", GetLastError())};
    }
    return {std::move(descriptor), std::nullopt};
}

std::wstring ownerAndDaclSddl(PSECURITY_DESCRIPTOR descriptor) {
    const SecurityCalls& calls = securityCalls();
    LocalText text;
    if (calls.toSddl == nullptr ||
        !calls.toSddl(descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      text.put(), nullptr)) {
        return {};
    }
    return text.get();
}

Result<LocalSecurityDescriptor> fileOwnerAndDacl(HANDLE file) {
    const SecurityCalls& calls = securityCalls();
    if (calls.securityInfo == nullptr) return {{}, makeError("security", ERROR_PROC_NOT_FOUND)};
    LocalSecurityDescriptor descriptor;
    const DWORD status =
        calls.securityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, nullptr, nullptr, descriptor.put());
    if (status != ERROR_SUCCESS) return {{}, makeError("security", status)};
    return {std::move(descriptor), std::nullopt};
}

Result<LocalSecurityDescriptor> administratorsOnlySecurity() { return securityFromSddl(kAdministratorsOnly); }

Result<bool> ownedByAdministratorsOrSystem(HANDLE object) {
    const SecurityCalls& calls = securityCalls();
    if (calls.securityInfo == nullptr || calls.isWellKnownSid == nullptr) {
        return {false, makeError("owner", ERROR_PROC_NOT_FOUND)};
    }
    PSID owner = nullptr;
    LocalSecurityDescriptor descriptor;
    const DWORD status = calls.securityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                            nullptr, nullptr, nullptr, descriptor.put());
    if (status != ERROR_SUCCESS) return {false, makeError("owner", status)};
    const bool trusted = owner != nullptr && (calls.isWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                                              calls.isWellKnownSid(owner, WinLocalSystemSid));
    return {trusted, std::nullopt};
}
