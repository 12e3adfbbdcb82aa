#pragma once

#include <cstdint>

namespace pelarion {

// The operating-system facts the analysis asks for, behind one seam so tests can replace them.
class Platform {
public:
    virtual ~Platform() = default;

    // Free physical memory in bytes, capped at 2,147,483,647 (the count is compared as a 32-bit quantity).
    virtual std::int64_t FreePhysicalMemory() const;
    // Seconds from a monotonic clock: differences are elapsed time, also across midnight.
    virtual double ClockSeconds() const;

    static const Platform& Default();
};

// Largest free-memory figure the whole-file decision works with.
inline constexpr std::int64_t kFreeMemoryCap = 2147483647;

// Reads MemAvailable (in kB) from a /proc/meminfo text; -1 when it is not there.
std::int64_t ParseMemAvailable(const char* meminfo);

} // namespace pelarion
