#include "io/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pelarion {

std::int64_t FreeMemoryFromMeminfo(const char* meminfo) {
    const char* line = std::strstr(meminfo, "MemAvailable:");
    if (line == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long long kib = std::strtoll(line + std::strlen("MemAvailable:"), &end, 10);
    if (end == line + std::strlen("MemAvailable:") || kib <= 0) {
        return 0;
    }
    return kib > kFreeMemoryCap / 1024 ? kFreeMemoryCap : std::min<std::int64_t>(kib * 1024, kFreeMemoryCap);
}

std::int64_t Platform::FreePhysicalMemory() const {
    // A run over many small files asks once for each, and reading /proc/meminfo takes longer than a small
    // file's whole analysis: a reading serves for a tenth of a second (on any thread).
    static std::atomic<std::int64_t> lastBytes{0};
    static std::atomic<std::int64_t> lastNanoseconds{-1};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t then = lastNanoseconds.load(std::memory_order_acquire);
    if (then >= 0 && now - then < 100'000'000) {
        return lastBytes.load(std::memory_order_relaxed);
    }
    // Linux: what the kernel estimates can be allocated without swapping. Elsewhere assume none, which
    // only sends every file through the bounded paths (mapped 1 MiB at a time, or read block by block):
    // the same figures in bounded memory.
    std::int64_t bytes = 0;
    // Plain reads, not a stream: the report tool carries no stream library for this one file.
    if (const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC); fd >= 0) {
        std::string text;
        char block[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR)) {
            text.append(block, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        }
        ::close(fd);
        bytes = FreeMemoryFromMeminfo(text.c_str());
    }
    lastBytes.store(bytes, std::memory_order_relaxed);
    lastNanoseconds.store(now, std::memory_order_release);
    return bytes;
}

double Platform::ClockSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool Platform::PagesResident(const void* begin, std::size_t length) const {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (length == 0 || pageSize <= 0) {
        return true;
    }
    const auto page = static_cast<std::uintptr_t>(pageSize);
    // mincore asks for a page-aligned start: from the page that holds begin.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    const std::uintptr_t pages = (reinterpret_cast<std::uintptr_t>(begin) + length - first + page - 1) / page;
    // 16 places of 16 pages each: a few microseconds whatever the length, and a file read only in part
    // (its start, or all but its end) shows in them.
    constexpr std::uintptr_t kProbes = 16;
    constexpr std::uintptr_t kProbePages = 16;
    std::uintptr_t probed = 0;
    std::uintptr_t resident = 0;
    unsigned char present[kProbePages];
    for (std::uintptr_t i = 0; i < kProbes; ++i) {
        const std::uintptr_t at = pages <= kProbePages ? 0 : (pages - kProbePages) * i / (kProbes - 1);
        const std::uintptr_t count = std::min(kProbePages, pages - at);
        if (::mincore(reinterpret_cast<void*>(first + at * page), count * page, present) != 0) {
            return true; // cannot be told: as the mapping path has always taken it
        }
        for (std::uintptr_t k = 0; k < count; ++k) {
            resident += present[k] & 1U;
        }
        probed += count;
        if (pages <= kProbePages) {
            break;
        }
    }
    // Nine in ten: a page or two evicted from a cached file leaves it cached.
    return resident * 10 >= probed * 9;
}

const Platform& Platform::Default() {
    static const Platform platform;
    return platform;
}

} // namespace pelarion
