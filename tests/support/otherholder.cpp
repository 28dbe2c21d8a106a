#include "support/otherholder.h"

#include <sddl.h>

OtherHolder::OtherHolder(const std::wstring& name, const std::wstring& sddl)
    : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, name, sddl] {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!sddl.empty() &&
            !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                  nullptr)) {
            error_ = GetLastError();
        } else {
            SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
            mutex_ = CreateMutexW(&attributes, TRUE, name.c_str());
            if (mutex_ == nullptr) error_ = GetLastError();
            else if (GetLastError() == ERROR_ALREADY_EXISTS) error_ = ERROR_ALREADY_EXISTS;
            LocalFree(descriptor);
        }
        SetEvent(ready_);
        if (mutex_ == nullptr) return;
        WaitForSingleObject(done_, INFINITE);
        if (!abandon_) ReleaseMutex(mutex_);
    });
    WaitForSingleObject(ready_, INFINITE);
}

void OtherHolder::letGo(bool abandon) {
    if (!thread_.joinable()) return;
    abandon_ = abandon;
    SetEvent(done_);
    thread_.join();
}

OtherHolder::~OtherHolder() {
    release();
    if (mutex_ != nullptr) CloseHandle(mutex_);
    CloseHandle(ready_);
    CloseHandle(done_);
}
