// The header as values: ReadWavFormat writes no text and opens no decoder; the report's header lines are
// a formatter of what it hands back (test_wav_header.cpp).
#include "format/wav_format.h"
#include "io/data_file.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

WavFormat FormatOf(const std::vector<std::uint8_t>& bytes) {
    DataFile file;
    file.OpenMemory(bytes);
    return ReadWavFormat(file);
}

TEST(WavFormat, FieldsPlaceCodingAndNotesAsValues) {
    struct Row {
        const char* name;
        std::function<void(WavBuilder&)> change;
        SampleKind samples;
        std::uint64_t dataOffset;
        std::int64_t frames;
        FileDamage damage;
        std::vector<WavNote> notes;
    } rows[] = {
        {"canonical", [](WavBuilder&) {}, SampleKind::Raw, 44, 100, FileDamage::None, {}},
        {"rifx_converted",
         [](WavBuilder& b) {
             b.RiffTag = "RIFX";
             b.BigEndian = true;
         },
         SampleKind::Converted,
         44,
         100,
         FileDamage::None,
         {{WavNoteKind::TagLine, "RIFX"}}},
        {"half_float_converted",
         [](WavBuilder& b) { b.FormatTag = 3; },
         SampleKind::Converted,
         44,
         100,
         FileDamage::None,
         {{WavNoteKind::Notice, "WAV-file has no PCM format ( 3  instead of 1)"}}},
        {"float24_undecodable",
         [](WavBuilder& b) {
             b.FormatTag = 3;
             b.BitsPerSample = 24;
             b.BlockAlign = 4; // the data holds 100 frames of 4 bytes: 66 frames of 6
         },
         SampleKind::Undecodable,
         44,
         0,
         FileDamage::None,
         {{WavNoteKind::Notice, "WAV-file has no PCM format ( 3  instead of 1)"},
          {WavNoteKind::BlockAlignLine, "4"}}},
        {"coded_left_to_the_decoder",
         [](WavBuilder& b) { b.FormatTag = 2; },
         SampleKind::Coded,
         44,
         0,
         FileDamage::None,
         {{WavNoteKind::Notice, "WAV-file has no PCM format ( 2  instead of 1)"}}},
        {"odd_lengths_in_order",
         [](WavBuilder& b) {
             b.RiffLen = 4;
             b.ByteRate = 1;
             b.FmtChunkLen = 18;
             b.FmtExtra = {0, 0};
         },
         SampleKind::Raw,
         46,
         100,
         FileDamage::None,
         {{WavNoteKind::LengthLine, "4"}, {WavNoteKind::ByteRateLine, "1"}}},
        {"data_cut_short",
         [](WavBuilder& b) { b.DataLen = 800; },
         SampleKind::Raw,
         44,
         200,
         FileDamage::DataCut,
         {}},
        {"no_data",
         [](WavBuilder& b) { b.HasDataChunk = false; },
         SampleKind::None,
         0,
         0,
         FileDamage::NoData,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WavBuilder b;
        b.Samples16(std::vector<std::int16_t>(200, 7)); // 100 stereo frames
        row.change(b);
        const WavFormat format = FormatOf(b.Bytes());
        EXPECT_EQ(format.Samples, row.samples);
        EXPECT_EQ(format.DataOffset, row.dataOffset);
        EXPECT_EQ(format.DataFound, row.damage != FileDamage::NoData);
        EXPECT_EQ(format.Frames, row.frames);
        EXPECT_EQ(format.Damage, row.damage);
        EXPECT_EQ(format.Notes, row.notes);
        EXPECT_EQ(format.Channels, 2);
        EXPECT_EQ(format.SampleRate, 44100);
    }
}

// An extensible format's valid bits and speaker mask; none where the format is not extensible or its
// extension is cut short.
TEST(WavFormat, KeepsTheValidBitsAndSpeakerMaskOfAnExtensibleFormat) {
    const auto extension = [](std::uint16_t size, std::uint16_t validBits, std::uint32_t mask) {
        std::vector<std::uint8_t> bytes;
        test::PutLE(bytes, size, 2);
        test::PutLE(bytes, validBits, 2);
        test::PutLE(bytes, mask, 4);
        test::PutLE(bytes, 1, 2); // PCM, then the rest of the sub-format's GUID
        bytes.resize(24, 0);
        return bytes;
    };
    struct Row {
        const char* name;
        std::int16_t formatTag;
        std::vector<std::uint8_t> extra;
        std::uint16_t validBits;
        std::uint32_t mask;
        // The bits whose extremes count as clipped.
        int clipBits;
    } rows[] = {
        {"extensible", -2, extension(22, 12, 0x3), 12, 0x3, 12},
        {"extensible with a back pair", -2, extension(22, 16, 0x30), 16, 0x30, 16},
        {"plain PCM with the same bytes", 1, extension(22, 12, 0x3), 0, 0, 16},
        {"extension cut short", -2, {22, 0, 12, 0}, 0, 0, 16},
        // A-law: its 8 header bits describe the code; the decoded 16-bit value clips at its own extremes.
        {"coded", 6, {}, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WavBuilder b;
        b.FormatTag = row.formatTag;
        b.FmtExtra = row.extra;
        b.FmtChunkLen = static_cast<std::int32_t>(16 + row.extra.size());
        b.Samples16(std::vector<std::int16_t>(200, 7));
        const WavFormat format = FormatOf(b.Bytes());
        EXPECT_EQ(format.ValidBits, row.validBits);
        EXPECT_EQ(format.ChannelMask, row.mask);
        EXPECT_EQ(format.ClipBits(), row.clipBits);
    }
}

} // namespace
} // namespace pelarion
