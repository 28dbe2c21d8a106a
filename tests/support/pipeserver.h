#pragma once

#include <windows.h>

#include <string>

#include "common/text.h"
#include "platform/handle.h"

// The server end of a named pipe at `path` ("\\.\pipe\<name>": Wine makes
// pipes only in the pipes' own folder), planted where a file is expected.
inline UniqueHandle plantPipe(const std::string& path) {
    const auto wide = toUtf16(path);
    return UniqueHandle(wide ? CreateNamedPipeW(wide->c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                                PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr)
                             : INVALID_HANDLE_VALUE);
}
