#include "platform/mutex.h"

HeldMutex holdNamedMutex(const wchar_t* name, std::uint32_t milliseconds) {
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name));
    if (!mutex.valid()) return {};
    const DWORD waited = WaitForSingleObject(mutex.get(), milliseconds);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return {};
    return HeldMutex(mutex.release());
}
