#pragma once

#include <cstddef>

// The number of kernel handles (files, keys, events, ...) this process has
// open, from the system's handle table.
std::size_t openHandleCount();
