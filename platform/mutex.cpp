#include "platform/mutex.h"

#include "platform/objectsecurity.h"

MutexTurn waitForNamedMutex(const wchar_t* name, std::uint32_t milliseconds) {
    MutexTurn turn;
    auto security = administratorsOnlySecurity();
    if (security.error) {
        turn.error = security.error->code;
        return turn;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.value.get(), FALSE};
    turn.mutex.reset(CreateMutexW(&attributes, FALSE, name));
    if (!turn.mutex.valid()) {
        turn.error = GetLastError();
        return turn;
    }
    // A mutex that existed keeps the descriptor its creator gave it.
    const auto trusted = ownedByAdministratorsOrSystem(turn.mutex.get());
    if (trusted.error) {
        turn.error = trusted.error->code;
        return turn;
    }
    if (!trusted.value) {
        turn.outcome = MutexWait::foreignOwner;
        return turn;
    }

    const DWORD waited = WaitForSingleObject(turn.mutex.get(), milliseconds);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        turn.held.reset(turn.mutex.get());
        turn.outcome = waited == WAIT_OBJECT_0 ? MutexWait::acquired : MutexWait::holderEnded;
    } else if (waited == WAIT_TIMEOUT) {
        turn.outcome = MutexWait::timedOut;
    } else {
        turn.error = GetLastError();
    }
    return turn;
}
