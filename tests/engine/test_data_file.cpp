#include "data_file.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace pelarion {
namespace {

std::vector<std::uint8_t> Ramp(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// The same end-of-file rule for both forms of the byte source.
class DataFileForms : public ::testing::TestWithParam<bool> {
protected:
    DataFile OpenWith(const std::vector<std::uint8_t>& bytes) {
        DataFile file;
        if (GetParam()) {
            std::string error;
            EXPECT_TRUE(file.Open(dir_.Write("f.bin", bytes), error)) << error;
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
    constexpr std::uint32_t kData = 0x64617461;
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

INSTANTIATE_TEST_SUITE_P(FileAndMemory, DataFileForms, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "File" : "Memory"; });

TEST(DataFileOpen, RefusesWhatIsNotARegularFileWithoutBlocking) {
    test::TempDir dir;
    const auto fifo = (dir.Path() / "x.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "y.wav");

    struct Row {
        std::string path;
        std::string error;
    } rows[] = {
        {fifo, "not a regular file"},
        {(dir.Path() / "y.wav").string(), "is a folder, not a file"},
        {"/dev/zero", "not a regular file"},
        {(dir.Path() / "missing.wav").string(), "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        DataFile file;
        std::string error;
        EXPECT_FALSE(file.Open(row.path, error));
        EXPECT_EQ(error, row.error);
        EXPECT_FALSE(file.IsOpen());
    }
}

} // namespace
} // namespace pelarion
