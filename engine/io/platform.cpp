#include "io/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
    // only sends every file through the block-wise scan (same figures, bounded memory).
    std::int64_t bytes = 0;
    std::ifstream meminfo("/proc/meminfo");
    if (meminfo) {
        std::stringstream text;
        text << meminfo.rdbuf();
        bytes = FreeMemoryFromMeminfo(text.str().c_str());
    }
    lastBytes.store(bytes, std::memory_order_relaxed);
    lastNanoseconds.store(now, std::memory_order_release);
    return bytes;
}

double Platform::ClockSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const Platform& Platform::Default() {
    static const Platform platform;
    return platform;
}

} // namespace pelarion
