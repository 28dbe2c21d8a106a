#pragma once

#include <cstdio>
#include <cstdlib>

// A property that does not hold is a finding: say which, and end as a crash
// does, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)
