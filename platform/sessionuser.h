#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How a start as the signed-in user of a session went.
enum class SessionUserOutcome {
    started,
    noUserToken,  // the user's token could not be had (WTSQueryUserToken)
    failed,       // the user's environment or the start failed
};

struct SessionUserStart {
    SessionUserOutcome outcome = SessionUserOutcome::failed;
    // For noUserToken, the system error code of the failure: ERROR_NO_TOKEN
    // when no one is signed in at that session.
    DWORD error = 0;
};

// Starts `application` with `commandLine` exactly as given as the user
// signed in at `session`, with that user's token (WTSQueryUserToken, which
// only SYSTEM may call) and environment (CreateEnvironmentBlock), on
// "winsta0\default", in `folder`, inheriting no handles (CreateProcessAsUserW),
// and does not wait for it. It is created out of this program's job
// (CREATE_BREAKAWAY_FROM_JOB), so that a job that ends its processes with
// this program leaves it running. A job that allows no breakaway refuses
// that with "access denied", and it is created again, in the job. Of nested
// jobs it leaves, without an error, this program's own job and each one
// above it up to the first that allows no breakaway, and stays in that one
// and those above it.
// wtsapi32, userenv and advapi32 are loaded from the system folder.
SessionUserStart startAsSessionUser(DWORD session, const std::string& application, const std::string& commandLine,
                                    const std::string& folder);

// The SID, as its bytes, of the user at this desktop: the token user of the
// process that owns the desktop's shell window (GetShellWindow and
// GetWindowThreadProcessId, user32 loaded from the system folder; the
// process opened with PROCESS_QUERY_LIMITED_INFORMATION). Empty when the
// desktop has no shell window or its user cannot be read.
std::vector<unsigned char> desktopShellUser();

// Whether a user is signed in at `session`: the session has a user name
// (WTSQuerySessionInformationW, wtsapi32 loaded from the system folder). The
// name is not looked up, which may need a domain controller that does not
// answer.
bool someoneSignedInAt(DWORD session);
