#pragma once

#include <string>

// Starts the updater as a child of the setup program, with the setup
// program's rights, environment and current folder, its standard handles on
// the null device, out of the setup program's job where the job allows it,
// and does not wait for it. A failed start is dropped: it does not matter to
// the run.
void startUpdaterDirectly(const std::string& updaterPath);
