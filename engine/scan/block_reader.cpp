/*
 * Delivers the samples of one file block by block in one reused buffer, read either from a
 * DataFile's read position or from a SampleDecoder. Raw and Decoded build the reader, and Next is
 * called until it returns 0. Each block overwrites the one before it, so a block's data is valid
 * only until the next call.
 */
#include "scan/block_reader.h"

#include "decode/sample_decoder.h"
#include "io/data_file.h"

namespace pelarion {

BlockReader::BlockReader(DataFile* file, SampleDecoder* decoder, std::size_t frameBytes, std::int64_t frames,
                         std::int64_t blockFrames, std::int64_t longestBlock)
    : file_(file), decoder_(decoder), frameBytes_(frameBytes), frames_(std::max<std::int64_t>(frames, 0)),
      blockFrames_(std::max<std::int64_t>(blockFrames, 1)),
      longestBlock_(std::max(longestBlock, blockFrames_)) {
    // The buffer holds the longest block that can be asked for, capped at all the frames and never
    // below one frame, rounded up to whole 8-byte words.
    const auto largest = static_cast<std::size_t>(std::min(frames_, longestBlock_)) * frameBytes_;
    buffer_.resize((std::max<std::size_t>(largest, frameBytes_) + 7) / 8);
}

BlockReader BlockReader::Raw(DataFile& file, std::size_t frameBytes, std::int64_t frames,
                             std::int64_t blockFrames, std::int64_t longestBlock) {
    return {&file, nullptr, frameBytes, frames, blockFrames, longestBlock};
}

BlockReader BlockReader::Decoded(SampleDecoder& decoder, std::size_t frameBytes, std::int64_t frames) {
    const auto blockFrames = static_cast<std::int64_t>(std::max<std::size_t>(1, kBlockBytes / frameBytes));
    return {nullptr, &decoder, frameBytes, frames, blockFrames, blockFrames};
}

std::size_t BlockReader::Next(const std::uint8_t*& data) {
    const std::int64_t remaining = frames_ - done_;
    if (remaining <= 0 || short_) {
        return 0;
    }
    // Any rest of up to longestBlock frames is read as one last block. Example: 5000 frames,
    // blocks of 1024 and longestBlock 2047 give reads of 1024, 1024, 1024 and then 1928.
    const std::int64_t want = remaining <= longestBlock_ ? remaining : blockFrames_;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer_.data());
    std::size_t got = 0;
    if (file_ != nullptr) {
        // A trailing partial frame is not counted.
        got = file_->Read(bytes, static_cast<std::size_t>(want) * frameBytes_) / frameBytes_;
    } else {
        got = decoder_->Read(bytes, static_cast<std::size_t>(want));
    }
    // A decoder may deliver fewer frames than asked for and more after them; it has ended when it
    // delivers none.
    short_ = file_ != nullptr ? static_cast<std::int64_t>(got) < want : got == 0;
    done_ += static_cast<std::int64_t>(got);
    data = bytes;
    return got;
}

} // namespace pelarion
