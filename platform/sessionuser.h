#pragma once

#include <windows.h>

#include <string>

// How a start as the signed-in user of a session went.
enum class SessionUserStart {
    started,
    noSignedInUser,  // no one is signed in at that session (WTSQueryUserToken)
    failed,          // the user's environment or the start failed
};

// Starts `application` with `commandLine` exactly as given as the user
// signed in at `session`, with that user's token (WTSQueryUserToken, which
// only SYSTEM may call) and environment (CreateEnvironmentBlock), on
// "winsta0\default", in `folder`, inheriting no handles (CreateProcessAsUserW),
// and does not wait for it. wtsapi32, userenv and advapi32 are loaded from
// the system folder.
SessionUserStart startAsSessionUser(DWORD session, const std::string& application, const std::string& commandLine,
                                    const std::string& folder);
