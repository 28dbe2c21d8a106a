#include "installer/innerinstaller.h"

#include <cstdint>

// Defined by the assembly file that the build generates around the installer.
extern "C" const unsigned char innerInstallerBytes[];
extern "C" const std::uint32_t innerInstallerSize;

std::span<const unsigned char> innerInstaller() { return {innerInstallerBytes, innerInstallerSize}; }
