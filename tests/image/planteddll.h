#pragma once

// The exit code of a process that loaded the planted DLL.
constexpr unsigned kPlantedDllLoaded = 0x504C4E54;
