#pragma once

#include "scan/sample_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

class DataFile;
class SampleDecoder;

// The samples of one file block after block, in frame order: read from the file as stored, or decoded.
// The scan and the graph pass take their samples through it, so that both read alike.
class BlockReader {
public:
    // Raw samples from the file's read position: frames frames of frameBytes each, in blocks of
    // blockFrames, except that a rest of fewer than longestBlock frames is read as one last block.
    static BlockReader Raw(DataFile& file, std::size_t frameBytes, std::int64_t frames,
                           std::int64_t blockFrames, std::int64_t longestBlock);
    // Decoded samples: up to frames frames (fewer where the decoder ends first), in blocks of about
    // kBlockBytes.
    static BlockReader Decoded(SampleDecoder& decoder, std::size_t frameBytes, std::int64_t frames);

    // The next block: its first byte into data and its frames; 0 once the samples are done. A block shorter
    // than asked for is the last (the file ended, or a read or the decoder failed: Short() is then true).
    std::size_t Next(const std::uint8_t*& data);
    // Frames delivered so far.
    std::int64_t Done() const { return done_; }
    // Whether the samples ended before the frames asked for.
    bool Short() const { return short_; }

private:
    BlockReader(DataFile* file, SampleDecoder* decoder, std::size_t frameBytes, std::int64_t frames,
                std::int64_t blockFrames, std::int64_t longestBlock);

    DataFile* file_;
    SampleDecoder* decoder_;
    std::size_t frameBytes_;
    std::int64_t frames_;
    std::int64_t blockFrames_;
    std::int64_t longestBlock_;
    std::int64_t done_ = 0;
    bool short_ = false;
    // 64-bit words: a decoder writes integers and floats of up to 8 bytes into it.
    std::vector<std::uint64_t> buffer_;
};

} // namespace pelarion
