#pragma once

#include "format/file_outcome.h"
#include "io/byte_order.h"
#include "scan/channel_stats.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelarion {

class DataFile;

// An oddity of a file as the header reader met it: a line of the report, in its place among the header
// lines, or a notice on the window.
enum class WavNoteKind {
    TagLine,        // the RIFF tag as read, when it is not "RIFF": after the size
    LengthLine,     // the RIFF length, when it is not the file's length - 8: after the tag line
    ByteRateLine,   // the byte rate, when it is not block align * rate: after the resolution
    BlockAlignLine, // the block align, when it is not channels * bits / 8: after the byte rate line
    Notice,         // a notice on the window
};

struct WavNote {
    WavNoteKind Kind = WavNoteKind::Notice;
    std::string Text;

    friend bool operator==(const WavNote&, const WavNote&) = default;
};

// How a file's samples are had, as its header says.
enum class SampleKind {
    None,        // nothing to count: no "data", no channels or resolution
    Raw,         // integer PCM or IEEE float, little-endian: read (or mapped) as stored
    Converted,   // plain samples stored otherwise (big-endian, half precision): turned into a raw coding
    Coded,       // a coded format (or big-endian coded samples): decoded by libsndfile
    Undecodable, // plain samples of a width with no standard coding
};

// A WAV file's header as values: the fields as stored, where the samples lie and how they are coded, the
// damage to its form and its oddities in order. Reading it writes no text and opens no decoder.
struct WavFormat {
    std::uint64_t FileLength = 0;
    ByteOrder Order = ByteOrder::Little;

    // The head's fields (after a format chunk found further on), in the widths the report shows them.
    std::uint8_t RiffTag[4] = {};
    std::uint32_t RiffLen = 0;
    std::uint8_t WaveFmtTag[8] = {};
    std::int32_t fmt_ChunkLen = 0;
    std::int16_t FormatTag = 0;
    std::int16_t Channels = 0;
    std::int32_t SampleRate = 0;
    std::int32_t ByteRate = 0;
    std::int16_t BlockAlign = 0;
    std::int16_t BitsPerSample = 0;
    // The same fields as the file means them: unsigned.
    std::uint16_t StoredChannels() const { return static_cast<std::uint16_t>(Channels); }
    std::uint16_t StoredBits() const { return static_cast<std::uint16_t>(BitsPerSample); }
    std::uint32_t StoredSampleRate() const { return static_cast<std::uint32_t>(SampleRate); }
    // The format code that says how the samples are coded: an extensible format's sub-format.
    std::int32_t FormatCode = 0;
    // An extensible format's valid bits per sample and speaker mask; 0 where the format chunk has none.
    std::uint16_t ValidBits = 0;
    std::uint32_t ChannelMask = 0;

    // The sample data: found, where it starts, its length (the data chunk's word, or up to the end of the
    // file where a writer left none), and the frame count of a "fact" chunk ahead of it.
    bool DataFound = false;
    std::uint64_t DataOffset = 0;
    std::uint64_t DataBytes = 0;
    bool LengthStated = true;
    std::optional<std::uint32_t> FactFrames;

    SampleKind Samples = SampleKind::None;
    // Raw and Converted: the coding the kernels count (Float32 for half precision).
    SampleCoding Coding = SampleCoding::Signed16;
    bool HalfFloat = false;
    // Undecodable: why.
    std::string UndecodableReason;
    // The frames the playing time counts, as far as the header tells (coded samples: see OpenSamples).
    std::int64_t Frames = 0;

    FileDamage Damage = FileDamage::None;
    // DataCut: the frames the data chunk announces.
    std::int64_t AnnouncedFrames = 0;

    std::vector<WavNote> Notes;

    // Whether the samples are plain (PCM or IEEE float), as the format code says; the rest is coded.
    static constexpr std::int32_t kFormatPcm = 1;
    static constexpr std::int32_t kFormatFloat = 3;
    bool PlainSamples() const { return FormatCode == kFormatPcm || FormatCode == kFormatFloat; }
    // The bits whose extremes count as clipped (ClipRuleOf): a plain sample's valid bits (an extensible
    // format's, else the header's); 0, the decoded container's, for coded samples, whose header bits
    // describe the code rather than the decoded value.
    int ClipBits() const { return PlainSamples() ? (ValidBits != 0 ? ValidBits : StoredBits()) : 0; }

    // Sample data cut short: the data chunk announces frames frames. A form damaged before the data
    // keeps its own damage.
    void MarkDataCut(std::int64_t frames) {
        if (Damage == FileDamage::None) {
            Damage = FileDamage::DataCut;
            AnnouncedFrames = frames;
        }
    }

    // The sample bytes the file holds of those the data chunk announces.
    std::uint64_t PresentBytes() const {
        return std::min<std::uint64_t>(DataBytes, FileLength - std::min(FileLength, DataOffset));
    }
};

// Reads the header of a non-empty file from its start. Leaves the file right behind the data chunk's
// length when the data was found.
WavFormat ReadWavFormat(DataFile& file);

} // namespace pelarion
