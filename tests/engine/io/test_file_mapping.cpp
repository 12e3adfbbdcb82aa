#include "io/file_mapping.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace pelarion {
namespace {

class FileMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_.resize(3 * Page());
        std::iota(bytes_.begin(), bytes_.end(), std::uint8_t{1});
        path_ = dir_.Write("f.bin", bytes_);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }
    static std::size_t Page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

    test::TempDir dir_;
    std::vector<std::uint8_t> bytes_;
    std::string path_;
    int fd_ = -1;
};

struct SumJob {
    const std::uint8_t* Data;
    std::size_t Size;
    std::uint64_t Sum = 0;
};

void SumBytes(void* context) {
    auto* job = static_cast<SumJob*>(context);
    for (std::size_t i = 0; i < job->Size; ++i) {
        job->Sum += job->Data[i];
    }
}

TEST_F(FileMappingTest, MapsFromAnyOffsetAndOutlivesTheDescriptor) {
    FileMapping mapping;
    EXPECT_FALSE(mapping.Map(fd_, 0, 0));
    ASSERT_TRUE(mapping.Map(fd_, 44, Page() + 3)); // not on a page boundary
    ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(mapping.Size(), Page() + 3);
    EXPECT_EQ(
        std::vector<std::uint8_t>(mapping.Data(), mapping.Data() + mapping.Size()),
        std::vector<std::uint8_t>(bytes_.begin() + 44, bytes_.begin() + 44 + static_cast<long>(Page()) + 3));

    FileMapping moved = std::move(mapping);
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(moved.Data()[0], bytes_[44]);
}

TEST_F(FileMappingTest, GuardedWorkRunsToItsEnd) {
    FileMapping mapping;
    ASSERT_TRUE(mapping.Map(fd_, 0, bytes_.size()));
    SumJob job{mapping.Data(), mapping.Size()};
    EXPECT_TRUE(RunGuarded(mapping.Data(), mapping.Size(), SumBytes, &job));
    EXPECT_EQ(job.Sum, std::accumulate(bytes_.begin(), bytes_.end(), std::uint64_t{0}));
}

// Another program truncates the file under the mapping: reading the lost pages is cut short instead of
// ending the program, and the earlier handling of the signal comes back.
TEST_F(FileMappingTest, ReadingPagesLostToTruncationIsCutShort) {
    FileMapping mapping;
    ASSERT_TRUE(mapping.Map(fd_, 0, bytes_.size()));
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(Page())), 0);

    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
    SumJob job{mapping.Data(), mapping.Size()};
    EXPECT_FALSE(RunGuarded(mapping.Data(), mapping.Size(), SumBytes, &job));
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // The first page is still there; a second guarded run works as well.
    SumJob first{mapping.Data(), Page()};
    EXPECT_TRUE(RunGuarded(mapping.Data(), mapping.Size(), SumBytes, &first));
    EXPECT_EQ(first.Sum,
              std::accumulate(bytes_.begin(), bytes_.begin() + static_cast<long>(Page()), std::uint64_t{0}));
}

// Threads that run guarded work at once each get their own outcome: a fault in one thread's lost pages
// cuts only that thread's work short, and the earlier handling comes back when the last one ends.
TEST_F(FileMappingTest, GuardsOfSeveralThreadsAreTheirOwn) {
    const std::string intactPath = dir_.Write("intact.bin", bytes_);
    const int intactFd = ::open(intactPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(intactFd, 0);
    FileMapping lost;
    FileMapping intact;
    ASSERT_TRUE(lost.Map(fd_, 0, bytes_.size()));
    ASSERT_TRUE(intact.Map(intactFd, 0, bytes_.size()));
    ::close(intactFd);
    ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(Page())), 0);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);

    const auto runs = [](const FileMapping& mapping, int times) {
        int completed = 0;
        for (int i = 0; i < times; ++i) {
            SumJob job{mapping.Data(), mapping.Size()};
            completed += RunGuarded(mapping.Data(), mapping.Size(), SumBytes, &job) ? 1 : 0;
        }
        return completed;
    };
    int lostCompleted = -1;
    int intactCompleted = -1;
    std::thread lostThread([&] { lostCompleted = runs(lost, 200); });
    std::thread intactThread([&] { intactCompleted = runs(intact, 200); });
    lostThread.join();
    intactThread.join();
    EXPECT_EQ(lostCompleted, 0);
    EXPECT_EQ(intactCompleted, 200);
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace pelarion
