#include "format/wav_format.h"

#include "format/chunk_list.h"
#include "io/data_file.h"
#include "report/report_format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace pelarion {

namespace {

// The format fields, the 16 bytes at the start of a format chunk's body.
void DecodeFormatFields(WavFormat& h, const std::uint8_t* b, ByteOrder order) {
    h.FormatTag = static_cast<std::int16_t>(U16(b, order));
    h.Channels = static_cast<std::int16_t>(U16(b + 2, order));
    h.SampleRate = static_cast<std::int32_t>(U32(b + 4, order));
    h.ByteRate = static_cast<std::int32_t>(U32(b + 8, order));
    h.BlockAlign = static_cast<std::int16_t>(U16(b + 12, order));
    h.BitsPerSample = static_cast<std::int16_t>(U16(b + 14, order));
}

// The file's first 36 bytes, decoded field by field.
void DecodeHeader(WavFormat& h, const std::uint8_t* b, ByteOrder order) {
    std::memcpy(h.RiffTag, b, 4);
    h.RiffLen = U32(b + 4, order);
    std::memcpy(h.WaveFmtTag, b + 8, 8);
    h.fmt_ChunkLen = static_cast<std::int32_t>(U32(b + 16, order));
    DecodeFormatFields(h, b + 20, order);
}

// RIFX is RIFF with every number big-endian; everything else is read little-endian.
ByteOrder OrderOf(const std::uint8_t* riffTag) {
    return std::memcmp(riffTag, "RIFX", 4) == 0 ? ByteOrder::Big : ByteOrder::Little;
}

// Whether the first bytes can be those of a WAV file: a RIFF-family tag, or the form "WAVE" after it.
bool LooksLikeWav(const std::uint8_t* head, std::uint64_t length) {
    const bool riffTag = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
                         std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    return std::memcmp(head + 8, "WAVE", 4) == 0 || (riffTag && length < 12);
}

constexpr std::uint32_t kDataTag = 0x64617461; // "data", oldest byte in the high bits
constexpr std::int32_t kFormatPcm = WavFormat::kFormatPcm;
constexpr std::int32_t kFormatFloat = WavFormat::kFormatFloat;
constexpr std::int16_t kFormatExtensible = -2; // 0xFFFE
// Data lengths that streaming writers leave in place of the real one.
constexpr std::uint32_t kLengthUnknown = 0xFFFFFFFF;
constexpr std::uint32_t kLengthUnknownAlt = 0x7FFFF000;

// Where the format chunk lies, and what the chunks ahead of it said.
struct FormatChunkPlace {
    // The first byte after the format chunk, where the walk to the sample data starts; none when the
    // format chunk's length cannot be right.
    std::optional<std::uint64_t> End;
    // RF64 and BW64 keep the 64-bit length of the sample data in a "ds64" chunk ahead of the format.
    std::optional<std::uint64_t> Ds64DataBytes;
    // The file ends inside the format chunk's fields.
    bool FormatCut = false;
};

std::optional<std::uint64_t> ChunkEnd(std::uint64_t bodyOffset, std::int64_t length) {
    if (length < 0) {
        return std::nullopt;
    }
    const auto bytes = static_cast<std::uint64_t>(length);
    return bodyOffset + bytes + (bytes & 1);
}

// Some writers put other chunks (bext, JUNK, ds64) between "WAVE" and the format chunk. Walks the chunk
// list from offset 12 to the "fmt " chunk and takes the format fields from its first 16 bytes, leaving the
// file right behind them, as after a canonical head. Without a format chunk ahead of "data", the head
// stays as read and the file goes back to offset 36.
void LocateFormatChunk(DataFile& file, WavFormat& head, FormatChunkPlace& place, ByteOrder order) {
    constexpr int kMostChunks = 64;
    std::uint64_t offset = 12;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        const std::optional<ChunkHead> chunkHead = ReadChunkHead(file, offset, order);
        if (!chunkHead || chunkHead->Is("data")) {
            break;
        }
        std::uint8_t body[16];
        const bool bodyRead = chunkHead->Length >= 16 && file.Read(body, 16) == 16;
        if (chunkHead->Is("ds64") && bodyRead) {
            place.Ds64DataBytes = U64(body + 8); // after the 64-bit RIFF length
        }
        if (chunkHead->Is("fmt ")) {
            if (!bodyRead) {
                place.FormatCut = chunkHead->BodyOffset() + 16 > file.Length();
                break;
            }
            head.fmt_ChunkLen =
                static_cast<std::int32_t>(std::min<std::uint32_t>(chunkHead->Length, INT32_MAX));
            DecodeFormatFields(head, body, order);
            place.End = chunkHead->End();
            return;
        }
        offset = chunkHead->End();
    }
    file.Seek(36);
}

// Finds the sample data and leaves the file right behind its "data" tag. The chunk list is walked from
// the end of the format chunk, so that "data" inside another chunk's body (a comment, say) is passed
// over. Where the list is broken, the bytes from searchStart are searched for the first "data", which
// also finds the samples in files whose lengths do not add up. Returns false, with Eof() set, when
// there is no "data".
bool FindSampleData(DataFile& file, const FormatChunkPlace& place, std::uint64_t searchStart,
                    std::optional<std::uint32_t>& factFrames, ByteOrder order) {
    if (place.End) {
        const DataChunkSearch walk = WalkToData(file, *place.End, order);
        factFrames = walk.FactFrames;
        if (walk.Data && file.Seek(walk.Data->Offset + 4)) {
            return true;
        }
    }
    file.Seek(searchStart);
    std::uint32_t window = 0;
    std::uint8_t byte = 0;
    for (int i = 0; i < 4; ++i) {
        if (file.ReadByte(byte)) {
            window = window << 8 | byte;
        }
    }
    return !file.Eof() && file.SearchTag(window, kDataTag);
}

// How plain samples are had: read as stored, converted, or not at all; the frames the playing time counts
// are the whole containers the data chunk announces. Coded samples are left to the decoder.
void PlanSamples(WavFormat& format) {
    const std::uint16_t channels = format.StoredChannels();
    const std::uint16_t bits = format.StoredBits();
    const bool floatSamples = format.FormatCode == kFormatFloat;
    if (!format.PlainSamples()) {
        format.Samples = SampleKind::Coded;
        return;
    }
    if (channels == 0 || bits == 0) {
        return; // no samples can be told apart: the table stays at zero
    }
    if (floatSamples && bits != 16 && bits != 32 && bits != 64) {
        format.Samples = SampleKind::Undecodable;
        format.UndecodableReason = IntText(bits) + "-bit floating-point samples have no standard coding";
        return;
    }
    const std::optional<SampleCoding> coding = CodingForBits(bits, floatSamples);
    format.HalfFloat = floatSamples && bits == 16;
    if (!coding) {
        format.Samples = SampleKind::Coded; // wider than any container here: the decoder may know better
        return;
    }
    // Frames are whole containers: 20-bit samples take 3 bytes, 12-bit ones 2. Big-endian samples and
    // half precision are turned into what the kernels read, every value exactly as stored.
    format.Samples =
        format.Order == ByteOrder::Big || format.HalfFloat ? SampleKind::Converted : SampleKind::Raw;
    format.Coding = format.HalfFloat ? SampleCoding::Float32 : *coding;
    const std::uint64_t frameBytes =
        std::uint64_t{channels} * (format.HalfFloat ? 2 : BytesPerSample(*coding));
    format.Frames = static_cast<std::int64_t>(format.DataBytes / frameBytes);
    if (format.LengthStated && format.PresentBytes() / frameBytes < format.DataBytes / frameBytes) {
        format.MarkDataCut(format.Frames);
    }
}

} // namespace

WavFormat ReadWavFormat(DataFile& file) {
    WavFormat format;
    WavFormat& head = format;
    const std::uint64_t length = file.Length();
    format.FileLength = length;
    const auto note = [&](WavNoteKind kind, std::string text) {
        format.Notes.push_back({kind, std::move(text)});
    };

    // A file shorter than the head leaves the missing fields at zero.
    std::uint8_t headBytes[36] = {};
    if (file.Position() != 0) {
        file.Seek(0); // a file just opened is there already: no system call for it
    }
    file.Read(headBytes, sizeof headBytes);
    const ByteOrder order = OrderOf(headBytes);
    format.Order = order;
    DecodeHeader(head, headBytes, order);
    FormatChunkPlace place;
    place.End = ChunkEnd(20, head.fmt_ChunkLen);
    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0 && std::memcmp(head.WaveFmtTag, "WAVE", 4) == 0 &&
        length > sizeof headBytes) {
        LocateFormatChunk(file, head, place, order);
    }
    if (!LooksLikeWav(headBytes, length)) {
        format.Damage = FileDamage::NotWav;
    } else if (length < sizeof headBytes || place.FormatCut) {
        format.Damage = FileDamage::HeaderCut;
    }

    if (std::memcmp(head.RiffTag, "RIFF", 4) != 0) {
        note(WavNoteKind::TagLine, TagText(head.RiffTag, 4));
    }
    if (static_cast<std::int64_t>(length) - 8 != static_cast<std::int64_t>(head.RiffLen)) {
        note(WavNoteKind::LengthLine, IntText(head.RiffLen));
    }

    // The rest of the format chunk; a huge length simply runs into the end of the file.
    // Its first bytes are kept: an extensible format names its sample type there.
    std::uint8_t extension[10] = {};
    std::size_t kept = 0;
    if (head.fmt_ChunkLen > 16) {
        const auto rest = static_cast<std::uint64_t>(head.fmt_ChunkLen) - 16;
        kept = file.Read(extension, static_cast<std::size_t>(std::min<std::uint64_t>(rest, 10)));
        if (kept == sizeof extension) {
            file.Skip(rest - kept);
        }
    }
    const std::uint64_t searchStart = file.Position();
    // The extensible format (0xFFFE) names the real format code in the first two bytes of its
    // sub-format; without them its samples are taken for PCM.
    const bool extensible = head.FormatTag == kFormatExtensible;
    format.FormatCode = head.FormatTag;
    if (extensible) {
        format.FormatCode =
            head.fmt_ChunkLen >= 26 && kept == sizeof extension ? U16(extension + 8, order) : kFormatPcm;
        if (head.fmt_ChunkLen >= 26 && kept == sizeof extension) {
            format.ValidBits = U16(extension + 2, order);
            format.ChannelMask = U32(extension + 4, order);
        }
    }
    const bool plainSamples = format.PlainSamples();

    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0) {
        note(WavNoteKind::Notice, TagText(head.WaveFmtTag, 8));
    }
    if (head.fmt_ChunkLen < 16) {
        note(WavNoteKind::Notice, "fmt_ChunkLen = " + PrintIntText(head.fmt_ChunkLen));
    }
    if (head.FormatTag != 1 && !(extensible && plainSamples && kept == sizeof extension)) {
        note(WavNoteKind::Notice,
             "WAV-file has no PCM format (" + PrintIntText(head.FormatTag) + " instead of 1)");
    }

    // Products in 64 bits: no header value can overflow them.
    if (std::int64_t{head.BlockAlign} * head.SampleRate != head.ByteRate) {
        note(WavNoteKind::ByteRateLine, IntText(head.ByteRate));
    }
    if (std::int64_t{head.Channels} * head.BitsPerSample != std::int64_t{head.BlockAlign} * 8) {
        note(WavNoteKind::BlockAlignLine, IntText(head.BlockAlign));
    }

    if (!FindSampleData(file, place, searchStart, format.FactFrames, order)) {
        if (format.Damage == FileDamage::None) {
            format.Damage = FileDamage::NoData;
        }
        return format;
    }
    format.DataFound = true;

    // A length cut off by the end of the file counts as 0.
    std::uint8_t lengthBytes[4] = {};
    const bool lengthRead = file.Read(lengthBytes, 4) == 4;
    const std::uint32_t dataLen = lengthRead ? U32(lengthBytes, order) : 0;
    if (!lengthRead && format.Damage == FileDamage::None) {
        format.Damage = FileDamage::HeaderCut;
    }
    format.DataOffset = file.Position();
    format.DataBytes = dataLen;
    if (dataLen == kLengthUnknown && place.Ds64DataBytes) {
        format.DataBytes = *place.Ds64DataBytes; // RF64: the real length is in the ds64 chunk
    } else if (dataLen == kLengthUnknown || dataLen == kLengthUnknownAlt) {
        // A writer that could not go back to fill in the length: the samples run to the end of the file,
        // which may hold more than a 32-bit length can say.
        format.DataBytes = length - std::min(length, file.Position());
        format.LengthStated = false;
    }
    PlanSamples(format);
    return format;
}

} // namespace pelarion
