#include "format/chunk_list.h"

#include "io/data_file.h"

#include <cstring>

namespace pelarion {

namespace {

bool Printable(const std::uint8_t* tag) {
    for (int i = 0; i < 4; ++i) {
        if (tag[i] < 0x20 || tag[i] > 0x7E) {
            return false;
        }
    }
    return true;
}

// Enough for any real file; a list of more chunks than this is taken for broken.
constexpr int kMostChunks = 4096;

} // namespace

bool ChunkHead::Is(const char* tag) const {
    return std::memcmp(Tag, tag, 4) == 0;
}

std::optional<ChunkHead> ReadChunkHead(DataFile& file, std::uint64_t offset, ByteOrder order) {
    std::uint8_t bytes[8];
    if (offset > file.Length() || file.Length() - offset < 8 || !file.Seek(offset) ||
        file.Read(bytes, 8) != 8) {
        return std::nullopt;
    }
    ChunkHead head;
    std::memcpy(head.Tag, bytes, 4);
    head.Length = U32(bytes + 4, order);
    head.Offset = offset;
    return head;
}

DataChunkSearch WalkToData(DataFile& file, std::uint64_t offset, ByteOrder order) {
    DataChunkSearch found;
    bool afterOddLength = false;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        std::optional<ChunkHead> head = ReadChunkHead(file, offset, order);
        if (head && !Printable(head->Tag) && afterOddLength) {
            head = ReadChunkHead(file, offset - 1, order);
        }
        if (!head || !Printable(head->Tag)) {
            return found;
        }
        if (head->Is("data")) {
            found.Data = head;
            return found;
        }
        if (head->End() > file.Length() + (head->Length & 1)) {
            return found; // a chunk that claims more than the file holds: the list cannot be trusted
        }
        std::uint8_t frames[4];
        if (head->Is("fact") && head->Length >= 4 && file.Read(frames, 4) == 4) {
            found.FactFrames = U32(frames, order);
        }
        afterOddLength = (head->Length & 1) != 0;
        offset = head->End();
    }
    return found;
}

} // namespace pelarion
