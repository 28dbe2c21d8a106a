#pragma once

#include <string>
#include <string_view>

#include "support/scratch.h"

// What the programs this test starts print on Wine's debug channels, which go
// to the Unix standard error that they share with the test program: the
// build runs the test program with it in a file (tests/support/stderrfile.sh) and
// names that file in ZEK_STDERR_FILE. For its scope, programs started get
// WINEDEBUG set to `channels`; the test program itself keeps its own.
class WineDebugCapture {
public:
    explicit WineDebugCapture(const std::string& channels);

    // What was printed since the capture began.
    std::string printed() const;

private:
    std::string file_;
    std::size_t begin_;
    ScopedEnvironment channels_;
};

// A text as Wine's debug channels print a string (debugstr_w): in L"…", with
// \n, \r, \t, quotes and backslashes escaped. For ASCII text.
std::string wineDebugString(std::string_view text);
