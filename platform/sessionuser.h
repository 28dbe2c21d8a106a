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
// this program leaves it running; in a job that allows no breakaway, in it.
// wtsapi32, userenv and advapi32 are loaded from the system folder.
SessionUserStart startAsSessionUser(DWORD session, const std::string& application, const std::string& commandLine,
                                    const std::string& folder);

// The SID, as its bytes, of the user signed in at `session`: the user and
// domain names of the session (WTSQuerySessionInformationW) looked up as a
// user account (LookupAccountNameW). Empty when no one is signed in there or
// the user cannot be told.
std::vector<unsigned char> sessionUserSid(DWORD session);
