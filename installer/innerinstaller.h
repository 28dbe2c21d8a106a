#pragma once

#include <span>

// The complete installer of the product, placed into the program's read-only
// data by the build, byte for byte. It is only ever written out unchanged.
std::span<const unsigned char> innerInstaller();
