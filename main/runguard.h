#pragma once

#include <cstdint>

// Two runs at once would run two installers on the same product. Users see
// nothing of a run until the updater opens, so they start the program again:
// a second start waits for the first run to end, in any session, for this
// long at most.
constexpr std::uint32_t kLongestWaitForAnotherRunMs = 10 * 60 * 1000;

struct MutexTurn;  // platform/mutex.h

// Waits up to `longestWaitMs` for the one-run guard and keeps the turn for
// the run. Only an elevated program or the system can own the name as the
// program makes it; one that another account made first is not waited for.
// Whatever the wait's outcome, the run goes on: the guard can delay a run,
// never prevent it.
void takeRunGuard(std::uint32_t longestWaitMs = kLongestWaitForAnotherRunMs);

// The run's turn at the guard: how its wait ended, and the guard while the
// run holds it.
const MutexTurn& runGuard();

// Gives the guard back, if the run holds it: the mutex released, then its
// handle closed. Before anything that waits for a user, so that a second
// start does not wait behind an error box; allocates nothing, so that every
// way out of the run can call it.
void releaseRunGuard();
