#pragma once

#include "io/byte_order.h"

#include <cstdint>
#include <optional>

namespace pelarion {

class DataFile;

// The head of one RIFF chunk: a four-character tag and the length of the body that follows.
struct ChunkHead {
    std::uint8_t Tag[4] = {};
    std::uint32_t Length = 0;
    // Where the head starts in the file.
    std::uint64_t Offset = 0;

    bool Is(const char* tag) const;
    std::uint64_t BodyOffset() const { return Offset + 8; }
    // Where the next chunk starts: bodies are padded to even lengths.
    std::uint64_t End() const { return BodyOffset() + Length + (Length & 1); }
};

// Reads the chunk head at offset (its length in the file's byte order); none when the file ends first or
// cannot be positioned there.
std::optional<ChunkHead> ReadChunkHead(DataFile& file, std::uint64_t offset,
                                       ByteOrder order = ByteOrder::Little);

// What a walk along the chunk list found on its way to the sample data.
struct DataChunkSearch {
    // The "data" chunk, when the walk reached it.
    std::optional<ChunkHead> Data;
    // The frame count of a "fact" chunk passed on the way (coded formats state it there).
    std::optional<std::uint32_t> FactFrames;
};

// Walks the chunk list from offset to the "data" chunk. The walk gives up, without Data, where the list
// is broken: a tag that is not four printable characters (after also trying one byte back, for a writer
// that left out a pad byte), a chunk that runs past the end of the file, or the end of the file.
DataChunkSearch WalkToData(DataFile& file, std::uint64_t offset, ByteOrder order = ByteOrder::Little);

} // namespace pelarion
