#include "io/platform.h"

#include <gtest/gtest.h>

namespace pelarion {
namespace {

TEST(FreeMemoryFromMeminfo, ReadsMemAvailableCappedAt32BitSigned) {
    struct Row {
        const char* text;
        std::int64_t bytes;
    } rows[] = {
        {"MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:    1024 kB\n", 1048576},
        {"MemAvailable:    2097151 kB\n", 2097151LL * 1024},         // just below the cap
        {"MemAvailable:    2097152 kB\n", kFreeMemoryCap},           // 2 GiB: one byte over
        {"MemAvailable:    23000000 kB\n", kFreeMemoryCap},          // a large machine
        {"MemAvailable: 99999999999999999999 kB\n", kFreeMemoryCap}, // beyond 64 bits
        {"MemTotal: 1000 kB\n", 0},                                  // old kernels: no estimate
        {"MemAvailable: x kB\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FreeMemoryFromMeminfo(row.text), row.bytes);
    }
}

TEST(Platform, ClockIsMonotonic) {
    const Platform& p = Platform::Default();
    const double a = p.ClockSeconds();
    EXPECT_GE(p.ClockSeconds(), a);
    EXPECT_GT(p.FreePhysicalMemory(), 0); // this machine has a /proc/meminfo
}

} // namespace
} // namespace pelarion
