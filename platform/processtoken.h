#pragma once

#include <windows.h>

#include <vector>

// The SID of the token user of `process` (a handle with
// PROCESS_QUERY_LIMITED_INFORMATION access; OpenProcessToken with
// TOKEN_QUERY and GetTokenInformation with TokenUser, advapi32 loaded from
// the system folder), as its bytes; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE process);

// The SID of this process's token user (tokenUser).
std::vector<unsigned char> processTokenUser();
