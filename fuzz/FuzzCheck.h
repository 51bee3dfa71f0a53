#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash to the fuzzer: it stops, keeps the input and
// prints what failed, so the case can become a regression row in the tests.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
