// The blocks the scan and the graph pass take their samples in.
#include "io/data_file.h"
#include "scan/block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelarion {
namespace {

TEST(BlockReader, RawBlocksTakeTheRestWhenItIsShortAndEndShortWhereTheFileDoes) {
    const struct {
        const char* name;
        std::int64_t frames;    // asked for
        std::size_t bytesThere; // in the file, 2 bytes a frame
        std::int64_t longest;   // the longest last block
        std::vector<std::size_t> blocks;
        bool shortEnd;
    } rows[] = {
        {"rest_joins_the_last_block", 2500, 5000, 2047, {1024, 1476}, false},
        {"two_whole_blocks", 2048, 4096, 2047, {1024, 1024}, false},
        {"fewer_than_a_block", 1023, 2046, 2047, {1023}, false},
        {"plain_blocks", 2500, 5000, 1024, {1024, 1024, 452}, false},
        {"file_ends_first", 2500, 3001, 1024, {1024, 476}, true}, // a half frame at the end is no frame
        {"nothing_asked", 0, 10, 1024, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bytes(row.bytesThere);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i);
        }
        DataFile file;
        file.OpenMemory(bytes);
        BlockReader blocks = BlockReader::Raw(file, 2, row.frames, 1024, row.longest);
        std::vector<std::size_t> got;
        const std::uint8_t* data = nullptr;
        std::size_t offset = 0;
        for (std::size_t n = 0; (n = blocks.Next(data)) > 0;) {
            EXPECT_EQ(data[0], static_cast<std::uint8_t>(offset)); // in order, from the first byte
            got.push_back(n);
            offset += 2 * n;
        }
        EXPECT_EQ(got, row.blocks);
        EXPECT_EQ(blocks.Short(), row.shortEnd);
        EXPECT_EQ(blocks.Done(), static_cast<std::int64_t>(offset / 2));
    }
}

} // namespace
} // namespace pelarion
