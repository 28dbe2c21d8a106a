#pragma once

#include <vector>

// The SID of this process's token user (OpenProcessToken and
// GetTokenInformation with TokenUser; advapi32 loaded from the system
// folder), as its bytes; empty when it cannot be read.
std::vector<unsigned char> processTokenUser();
