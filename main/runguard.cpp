#include "main/runguard.h"

#include "platform/mutex.h"

namespace {

constexpr const wchar_t* kOneRunAtATime = L"Global\\ZEK Firmware Update Tool 2.2.1 Setup";

MutexTurn& turnOfRun() {
    static MutexTurn turn;
    return turn;
}

}  // namespace

void takeRunGuard(std::uint32_t longestWaitMs) { turnOfRun() = waitForNamedMutex(kOneRunAtATime, longestWaitMs); }

const MutexTurn& runGuard() { return turnOfRun(); }

void releaseRunGuard() {
    MutexTurn& turn = turnOfRun();
    turn.held.reset();
    turn.mutex.reset();
}
