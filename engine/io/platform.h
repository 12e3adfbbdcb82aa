#pragma once

#include <cstddef>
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
    // Whether the pages of a mapping of a file, [begin, begin + length), are nearly all in the page cache
    // (so that reading them costs no disk): probed at evenly spaced places, without touching a page.
    virtual bool PagesResident(const void* begin, std::size_t length) const;

    static const Platform& Default();
};

// Largest free-memory figure the whole-file decision works with.
inline constexpr std::int64_t kFreeMemoryCap = 2147483647;

// Free memory in bytes from the text of /proc/meminfo (its MemAvailable line, in kB), capped at
// kFreeMemoryCap; 0 when the line is missing or unreadable.
std::int64_t FreeMemoryFromMeminfo(const char* meminfo);

} // namespace pelarion
