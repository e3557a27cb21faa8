// The harnesses linked into the replay program, by name.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzHarness
{
    const char *name;
    int (*testOneInput)(const uint8_t *data, size_t size);
};

extern const FuzzHarness kFuzzHarnesses[];
extern const size_t kFuzzHarnessCount;
