#include "platform.h"

#include <algorithm>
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
    // Linux: what the kernel estimates can be allocated without swapping. Elsewhere assume none, which
    // only sends every file through the block-wise scan (same figures, bounded memory).
    std::ifstream meminfo("/proc/meminfo");
    if (!meminfo) {
        return 0;
    }
    std::stringstream text;
    text << meminfo.rdbuf();
    return FreeMemoryFromMeminfo(text.str().c_str());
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
