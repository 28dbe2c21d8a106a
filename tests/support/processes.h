#pragma once

#include <string>

// Every process running in this Wine prefix (or on this Windows), one per
// line: its executable name, its id and its parent's id. What a test that
// waited too long says it was waiting among.
std::string runningProcesses();
