#include "io/data_file.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pelarion {
namespace {

std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

constexpr std::uint32_t kData = 0x64617461;

// A file of length bytes that holds the given pieces and nothing else: sparse, with holes wherever a whole
// block holds no piece. Returns false where the file system refuses the length.
bool WriteSparse(const std::string& path, std::uint64_t length,
                 const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    for (const auto& [offset, text] : pieces) {
        ok = ok && ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(text.size());
    }
    return ::close(fd) == 0 && ok;
}

// What the tag search must leave behind: the outcome of a search that reads byte by byte.
struct SearchOutcome {
    bool Found;
    std::uint64_t Position;
    bool Eof;
    std::uint32_t Window;

    bool operator==(const SearchOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SearchOutcome& o) {
    return out << (o.Found ? "found" : "not found") << ", position " << o.Position << (o.Eof ? ", eof" : "")
               << ", window " << std::hex << o.Window << std::dec;
}

SearchOutcome ByteWiseSearch(const std::vector<std::uint8_t>& bytes, std::size_t from, std::uint32_t window) {
    std::size_t at = from;
    while (window != kData) {
        if (at == bytes.size()) {
            return {false, at, true, window};
        }
        window = window << 8 | bytes[at++];
    }
    return {true, at, false, window};
}

// The same end-of-file rule for both forms of the byte source.
class DataFileForms : public ::testing::TestWithParam<bool> {
protected:
    DataFile OpenWith(const std::vector<std::uint8_t>& bytes) {
        DataFile file;
        if (GetParam()) {
            std::error_code error;
            EXPECT_TRUE(file.Open(dir_.Write("f.bin", bytes), error)) << error.message();
        } else {
            file.OpenMemory(bytes);
        }
        return file;
    }
    test::TempDir dir_;
};

TEST_P(DataFileForms, ReadTakingTheLastByteLeavesEofFalse) {
    DataFile file = OpenWith(Ramp(10));
    std::uint8_t buf[10];
    EXPECT_EQ(file.Read(buf, 10), 10u);
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(buf[9], 9);
    EXPECT_EQ(file.Read(buf, 1), 0u);
    EXPECT_TRUE(file.Eof());
}

TEST_P(DataFileForms, ShortReadSetsEofAndReturnsWhatWasThere) {
    DataFile file = OpenWith(Ramp(6));
    std::uint8_t buf[4];
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(file.Read(buf, 4), 2u);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(buf[1], 5);
}

TEST_P(DataFileForms, SeekBackAndForthWithinAndBeyondTheBuffer) {
    constexpr std::size_t kLargeRead = 65536 + 70000;
    DataFile file = OpenWith(Ramp(200000)); // beyond the internal buffer
    std::uint8_t b = 0;
    for (const std::uint64_t offset : {std::uint64_t{36}, std::uint64_t{12}, std::uint64_t{150000},
                                       std::uint64_t{40}, std::uint64_t{199999}, std::uint64_t{0}}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(file.Seek(offset));
        EXPECT_EQ(file.Position(), offset);
        ASSERT_TRUE(file.ReadByte(b));
        EXPECT_EQ(b, static_cast<std::uint8_t>(offset));
        EXPECT_EQ(file.Position(), offset + 1);
    }
    // Back to where a large read, taken straight from the file past the buffer, began: the bytes there,
    // not what the buffer held before.
    ASSERT_TRUE(file.Seek(10));
    std::vector<std::uint8_t> large(kLargeRead);
    ASSERT_EQ(file.Read(large.data(), large.size()), large.size());
    ASSERT_TRUE(file.Seek(10 + kLargeRead - 65536));
    ASSERT_TRUE(file.ReadByte(b));
    EXPECT_EQ(b, static_cast<std::uint8_t>(10 + kLargeRead - 65536));
    // Past the end: nothing to read, and the next Seek clears the end-of-file state.
    ASSERT_TRUE(file.Seek(200000));
    EXPECT_FALSE(file.ReadByte(b));
    EXPECT_TRUE(file.Eof());
    ASSERT_TRUE(file.Seek(5));
    EXPECT_FALSE(file.Eof());
    ASSERT_TRUE(file.ReadByte(b));
    EXPECT_EQ(b, 5);
}

TEST_P(DataFileForms, ByteReadsSkipsAndPositions) {
    DataFile file = OpenWith(Ramp(200000)); // beyond the internal buffer
    std::uint8_t b = 0;
    EXPECT_EQ(file.Skip(70000), 70000u);
    ASSERT_TRUE(file.ReadByte(b));
    EXPECT_EQ(b, static_cast<std::uint8_t>(70000 & 0xFF));
    EXPECT_EQ(file.Position(), 70001u);
    std::vector<std::uint8_t> rest(129999);
    EXPECT_EQ(file.Read(rest.data(), rest.size()), rest.size());
    EXPECT_EQ(rest.back(), static_cast<std::uint8_t>(199999 & 0xFF));
    EXPECT_FALSE(file.Eof());
    EXPECT_FALSE(file.ReadByte(b));
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Length(), 200000u);
}

TEST_P(DataFileForms, SkipPastTheEndSetsEof) {
    DataFile file = OpenWith(Ramp(10));
    EXPECT_EQ(file.Skip(10), 10u);
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Skip(5), 0u);
    EXPECT_TRUE(file.Eof());
}

TEST_P(DataFileForms, TagSearchStopsRightAfterTheFirstTagAcrossBufferBoundaries) {
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{65533}, std::size_t{65534}, std::size_t{150000}}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> bytes(200000, 'a'); // every byte a candidate end
        bytes[at + 10] = 'd';                         // a decoy "dat" without its "a" later on
        bytes[at + 11] = 'a';
        bytes[at + 12] = 't';
        bytes[at + 13] = 'x';
        const char tag[] = "data";
        std::copy(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
        DataFile file = OpenWith(bytes);
        std::uint32_t window = 0;
        EXPECT_TRUE(file.SearchTag(window, kData));
        EXPECT_EQ(file.Position(), at + 4);
        EXPECT_FALSE(file.Eof());
    }
    DataFile none = OpenWith(std::vector<std::uint8_t>(100000, 'a'));
    std::uint32_t window = 0;
    EXPECT_FALSE(none.SearchTag(window, kData));
    EXPECT_TRUE(none.Eof());
    DataFile last = OpenWith({'x', 'd', 'a', 't', 'a'}); // the tag as the last bytes: found, no end of file
    window = 0;
    EXPECT_TRUE(last.SearchTag(window, kData));
    EXPECT_FALSE(last.Eof());
}

// The tag search reads whole buffers and passes over the holes of sparse files, and must still end as a
// byte-wise search would: found or not, the position, the end-of-file state and the window. Each search
// starts as the header reader's does: the four bytes before its start already in the window.
TEST_P(DataFileForms, TagSearchEndsAsAByteWiseSearch) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::string decoys = "datxdatdxtadaatadat ata";
    struct Row {
        const char* name;
        std::uint64_t length;
        std::vector<std::pair<std::uint64_t, std::string>> pieces;
        std::size_t from;
    } rows[] = {
        {"at_the_start", 100, {{0, "data"}}, 0},
        {"completed_by_the_first_byte_read", 100, {{0, "data"}}, 3},
        {"across_a_step_of_the_filter", 100, {{2, decoys}, {47, "data"}}, 0},
        {"ending_at_the_buffer_edge", 200000, {{65532, "data"}}, 0},
        {"across_the_buffer_edge_by_one", 200000, {{65533, "data"}}, 0},
        {"across_the_buffer_edge_by_two", 200000, {{65534, "data"}}, 0},
        {"across_the_buffer_edge_by_three", 200000, {{65535, "data"}}, 0},
        {"after_decoys", 200000, {{65520, decoys}, {150000, decoys + "data" + decoys}}, 0},
        {"as_the_last_bytes", 200003, {{199999, "data"}}, 0},
        {"absent", 200000, {{10, decoys}, {65530, decoys}, {199990, decoys.substr(0, 10)}}, 0},
        {"only_dat_at_the_end", 200000, {{199997, "dat"}}, 0},
        {"shorter_than_the_window", 3, {{0, "ata"}}, 0},
        // "dat" at the end of the first block and "a" right after the hole: zeros lie between.
        {"after_holes", 4 * kMiB, {{4093, "dat"}, {kMiB, "a"}, {3 * kMiB + 5, "data"}}, 0},
        {"at_the_first_byte_after_a_hole", 2 * kMiB, {{0, "x"}, {kMiB, "data"}}, 0},
        {"from_inside_a_hole", 3 * kMiB, {{0, "d"}, {2 * kMiB + 7, "data"}}, 100},
        {"absent_before_a_hole_up_to_the_end", 8 * kMiB, {{0, "xdat"}}, 0},
        {"absent_in_a_file_of_one_hole", 16 * kMiB, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bytes(row.length);
        for (const auto& [offset, text] : row.pieces) {
            std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        DataFile file;
        if (GetParam()) {
            const std::string path = (dir_.Path() / "sparse.bin").string();
            ASSERT_TRUE(WriteSparse(path, row.length, row.pieces));
            std::error_code error;
            ASSERT_TRUE(file.Open(path, error)) << error.message();
        } else {
            file.OpenMemory(bytes);
        }
        std::uint32_t window = 0;
        for (std::size_t i = row.from >= 4 ? row.from - 4 : 0; i < row.from; ++i) {
            window = window << 8 | bytes[i];
        }
        const SearchOutcome expected = ByteWiseSearch(bytes, row.from, window);
        ASSERT_TRUE(file.Seek(row.from));
        const bool found = file.SearchTag(window, kData);
        EXPECT_EQ((SearchOutcome{found, file.Position(), file.Eof(), window}), expected);
        EXPECT_EQ(file.Error(), "");
    }
}

// A twin reads the same bytes from a position of its own: reading one moves the other not at all.
TEST_P(DataFileForms, TwinReadsTheSameBytesOnItsOwn) {
    DataFile file = OpenWith(Ramp(200000));
    std::uint8_t b = 0;
    ASSERT_TRUE(file.Seek(150000));
    ASSERT_TRUE(file.ReadByte(b));
    DataFile twin;
    ASSERT_TRUE(file.OpenTwin(twin));
    EXPECT_EQ(twin.Length(), 200000u);
    EXPECT_EQ(twin.Position(), 0u);
    ASSERT_TRUE(twin.Seek(70000));
    ASSERT_TRUE(twin.ReadByte(b));
    EXPECT_EQ(b, static_cast<std::uint8_t>(70000 % 256));
    ASSERT_TRUE(file.ReadByte(b));
    EXPECT_EQ(b, static_cast<std::uint8_t>(150001 % 256));
    EXPECT_EQ(twin.Position(), 70001u);
    file.Close();
    ASSERT_TRUE(twin.ReadByte(b)); // the twin outlives the file
    EXPECT_EQ(b, static_cast<std::uint8_t>(70001 % 256));
    DataFile none;
    EXPECT_FALSE(file.OpenTwin(none)); // closed: nothing to share
}

// Peek hands out bytes in place, reading what the buffer lacks after what it holds, and consumes nothing; a
// small file's buffer has room for all of it, a larger file's for its read buffer only.
TEST_P(DataFileForms, PeekReadsIntoTheBufferWithoutConsuming) {
    const std::vector<std::uint8_t> small = Ramp(300000);
    DataFile file = OpenWith(small);
    std::uint8_t b = 0;
    ASSERT_TRUE(file.Seek(44));
    ASSERT_TRUE(file.ReadByte(b));
    const std::uint8_t* rest = file.Peek(small.size() - 45);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(std::equal(small.begin() + 45, small.end(), rest));
    EXPECT_EQ(file.Position(), 45u);
    EXPECT_EQ(file.Peek(small.size() - 44), nullptr); // beyond the end
    EXPECT_EQ(file.Skip(small.size() - 45), small.size() - 45);
    EXPECT_FALSE(file.Eof());

    DataFile large = OpenWith(Ramp(DataFile::kSmallFileBytes + 1));
    ASSERT_TRUE(large.Seek(3));
    const std::uint8_t* head = large.Peek(1000);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head[0], 3);
    if (GetParam()) {
        EXPECT_EQ(large.Peek(DataFile::kSmallFileBytes - 3), nullptr); // no room
    }
    ASSERT_TRUE(large.ReadByte(b));
    EXPECT_EQ(b, 3);
}

// A small file cut after its first read: Peek finds the bytes missing and says why, and a Read then takes
// what there is.
TEST(DataFilePeek, FileCutAfterItsFirstReadIsNoticed) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = Ramp(200000);
    const std::string path = dir.Write("cut.bin", bytes);
    DataFile file;
    std::error_code error;
    ASSERT_TRUE(file.Open(path, error));
    std::uint8_t b = 0;
    ASSERT_TRUE(file.ReadByte(b)); // the first read fills the read buffer
    ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
    EXPECT_EQ(file.Peek(bytes.size() - 1), nullptr);
    EXPECT_EQ(file.ErrorCode(), make_error_code(FileErrc::FileShrankWhileRead));
    std::vector<std::uint8_t> rest(bytes.size());
    EXPECT_EQ(file.Read(rest.data(), rest.size()), 100000u - 1);
    EXPECT_EQ(rest[99998], static_cast<std::uint8_t>(99999 % 256));
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, DataFileForms, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "File" : "Memory"; });

// A file of a terabyte that is nearly all hole is searched in a moment (read byte by byte, it takes hours):
// the tag near its end is found, and without it the search ends at the end of the file.
TEST(DataFileSearch, PassesOverTheHolesOfAHugeSparseFile) {
    constexpr std::uint64_t kLength = std::uint64_t{1} << 40;
    test::TempDir dir;
    for (const bool withTag : {true, false}) {
        SCOPED_TRACE(withTag ? "with the tag" : "without the tag");
        const std::string path = (dir.Path() / "huge.bin").string();
        std::vector<std::pair<std::uint64_t, std::string>> pieces = {{0, "RIFX"}};
        if (withTag) {
            pieces.emplace_back(kLength - 6, "data");
        }
        if (!WriteSparse(path, kLength, pieces)) {
            GTEST_SKIP() << "the file system holds no file of 1 TiB";
        }
        DataFile file;
        std::error_code error;
        ASSERT_TRUE(file.Open(path, error)) << error.message();
        std::uint32_t window = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(file.SearchTag(window, kData), withTag);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(file.Position(), withTag ? kLength - 2 : kLength);
        EXPECT_EQ(file.Eof(), !withTag);
        EXPECT_EQ(file.Error(), "");
    }
}

TEST(DataFileOpen, RefusesWhatIsNotARegularFileWithoutBlocking) {
    test::TempDir dir;
    const auto fifo = (dir.Path() / "x.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "y.wav");

    // Each with its words and the errno a caller classifies it by.
    struct Row {
        std::string path;
        std::string error;
        int errnoValue;
    } rows[] = {
        {fifo, "not a regular file", EINVAL},
        {(dir.Path() / "y.wav").string(), "is a folder, not a file", EISDIR},
        {"/dev/zero", "not a regular file", EINVAL},
        {(dir.Path() / "missing.wav").string(), "No such file or directory", ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        DataFile file;
        std::error_code error;
        EXPECT_FALSE(file.Open(row.path, error));
        EXPECT_EQ(ErrorText(error), row.error);
        EXPECT_EQ(ErrnoOf(error), row.errnoValue);
        EXPECT_FALSE(file.IsOpen());
    }
}

} // namespace
} // namespace pelarion
