#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

// The lines of a record that the child probe (tests/unit/childprobe) writes.
inline std::vector<std::string> recordLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
}

// Waits until `done` holds, for at most ten seconds.
template <typename Condition>
bool eventually(Condition done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}
