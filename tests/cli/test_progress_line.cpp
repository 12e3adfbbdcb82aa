#include "progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelarion::cli {
namespace {

TEST(ProgressLine, TextTable) {
    const struct {
        const char* name;
        std::uint64_t done;
        std::uint64_t total;
        bool complete;
        std::uint64_t bytes;
        double seconds;
        const char* text;
    } rows[] = {
        {"under_way", 120, 3000, true, 250'000'000, 2.0, "120 of 3000 files, 125.0 MB/s, 0:48 left"},
        {"total_still_growing", 120, 2500, false, 0, 2.0, "120 of 2500+ files, 0.0 MB/s"},
        {"nothing_done_yet", 0, 10, true, 0, 1.5, "0 of 10 files, 0.0 MB/s"},
        {"hours_left", 1, 10001, true, 1'000'000, 1.0, "1 of 10001 files, 1.0 MB/s, 2:46:40 left"},
        {"all_done", 5, 5, true, 5'000'000, 5.0, "5 of 5 files, 1.0 MB/s, 0:00 left"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProgressLine::Text(row.done, row.total, row.complete, row.bytes, row.seconds), row.text);
    }
}

// Nothing in the first second; then redrawn in place at most five times a second; Clear erases a line
// that is shown and only then. The clock is the test's.
TEST(ProgressLine, DrawnAfterASecondRedrawnInPlaceAndCleared) {
    std::vector<std::string> written;
    ProgressLine line([&](std::string_view text) { written.emplace_back(text); }, 100.0);
    line.SetTotal(4, true);
    line.FileDone(1'000'000);
    line.Tick(100.5);
    line.Clear();
    EXPECT_TRUE(written.empty());

    line.Tick(101.0);
    line.Tick(101.1); // too soon to redraw
    line.FileDone(1'000'000);
    line.Tick(101.2);
    line.Clear();
    line.Clear();
    line.Tick(101.25); // after Clear: drawn again at once
    EXPECT_EQ(written, (std::vector<std::string>{"\r\x1b[K1 of 4 files, 1.0 MB/s, 0:03 left",
                                                 "\r\x1b[K2 of 4 files, 1.7 MB/s, 0:01 left", "\r\x1b[K",
                                                 "\r\x1b[K2 of 4 files, 1.6 MB/s, 0:01 left"}));
}

TEST(ProgressLine, TotalNeverBelowTheFilesDone) {
    std::vector<std::string> written;
    ProgressLine line([&](std::string_view text) { written.emplace_back(text); }, 0.0);
    line.SetTotal(1, false);
    line.FileDone(0);
    line.FileDone(0);
    line.Tick(2.0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "\r\x1b[K2 of 2+ files, 0.0 MB/s");
}

} // namespace
} // namespace pelarion::cli
