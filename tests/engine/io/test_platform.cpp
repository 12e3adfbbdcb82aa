#include "io/file_mapping.h"
#include "io/platform.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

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

// The pages of a mapping are resident once the file has been read, in part not, and not once the system has
// let them go; the probe itself reads none of them.
TEST(Platform, PagesResidentTellsACachedFileFromOneOnDisk) {
    const test::TempDir dir;
    const std::size_t bytes = std::size_t{8} << 20;
    const std::string path = dir.Write("pages.bin", std::vector<std::uint8_t>(bytes, 1));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fdatasync(fd), 0); // written pages are let go only once they are on disk
    FileMapping mapping;
    ASSERT_TRUE(mapping.Map(fd, 0, bytes));
    const Platform& p = Platform::Default();
    EXPECT_TRUE(p.PagesResident(mapping.Data(), bytes)); // just written
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (p.PagesResident(mapping.Data(), bytes)) {
        ::close(fd);
        GTEST_SKIP() << "this file system keeps the pages of a file (tmpfs)";
    }
    EXPECT_FALSE(p.PagesResident(mapping.Data(), bytes)); // asked twice: the probe read none
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);         // no read-ahead past the half read next
    std::vector<std::uint8_t> half(bytes / 2);
    ASSERT_EQ(::pread(fd, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
    EXPECT_FALSE(p.PagesResident(mapping.Data(), bytes));
    EXPECT_TRUE(p.PagesResident(mapping.Data(), bytes / 2));
    ASSERT_EQ(::pread(fd, half.data(), half.size(), static_cast<off_t>(half.size())),
              static_cast<ssize_t>(half.size()));
    EXPECT_TRUE(p.PagesResident(mapping.Data(), bytes));
    EXPECT_TRUE(p.PagesResident(mapping.Data() + 1000, 10)); // inside one page, not on its start
    ::close(fd);
}

} // namespace
} // namespace pelarion
