#include "decode/sample_format.h"

#include "format/wav_format.h"
#include "io/data_file.h"
#include "report/report_format.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace pelarion {

namespace {

// The frames a decoder may deliver beyond a right "fact" count where it cannot tell its frames before
// decoding (MPEG): the decoder's delay and the last frames' padding, a few MPEG frames of 1152 samples.
constexpr std::int64_t kMpegPadFrames = 4 * 1152;

// The frames one block of coded samples decodes to: the frames a decoder announces over the blocks of
// blockAlign bytes in the sample bytes it reads; at least 1, and all of them where blocks are unknown.
std::int64_t FramesPerBlock(std::int64_t frames, std::uint64_t bytes, std::uint16_t blockAlign) {
    if (blockAlign == 0 || frames <= 0) {
        return std::max<std::int64_t>(frames, 1);
    }
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (bytes + blockAlign - 1) / blockAlign);
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>((static_cast<std::uint64_t>(frames) + blocks - 1) / blocks));
}

// Where the samples cannot be counted before they are decoded, the header's own word: the frame count of
// its "fact" chunk, else the data length over the byte rate (held below 2^62: a length from garbage must
// not overflow the count).
std::int64_t AnnouncedFrames(const WavFormat& format) {
    if (format.FactFrames) {
        return *format.FactFrames;
    }
    const std::uint32_t byteRate = static_cast<std::uint32_t>(format.ByteRate);
    const std::uint32_t sampleRate = format.StoredSampleRate();
    if (byteRate > 0 && sampleRate > 0) {
        return static_cast<std::int64_t>(
            std::min(std::nearbyint(static_cast<double>(format.DataBytes) / byteRate * sampleRate), 0x1p62));
    }
    return 0;
}

void MakeUndecodable(WavFormat& format, std::string reason) {
    format.Samples = SampleKind::Undecodable;
    format.UndecodableReason = std::move(reason);
    format.Frames = AnnouncedFrames(format);
}

} // namespace

SampleFormat OpenSamples(DataFile& file, WavFormat& format) {
    SampleFormat samples;
    if (!format.DataFound) {
        return samples;
    }
    const std::uint64_t present = format.PresentBytes();
    const bool cut = format.LengthStated && present < format.DataBytes;
    switch (format.Samples) {
    case SampleKind::None:
        break;
    case SampleKind::Undecodable:
        MakeUndecodable(format, format.UndecodableReason);
        samples.Source = SampleSource::Undecodable;
        break;
    case SampleKind::Raw:
        samples.Source = SampleSource::Raw;
        samples.Coding = format.Coding;
        samples.Channels = format.StoredChannels();
        samples.DataOffset = format.DataOffset;
        samples.DataBytes = format.DataBytes;
        break;
    case SampleKind::Converted: {
        SampleDecoder::StoredSamples stored;
        stored.HalfFloat = format.HalfFloat;
        stored.Coding = format.Coding;
        stored.BigEndian = format.Order == ByteOrder::Big;
        samples.Decoder =
            SampleDecoder::OpenConverted(file, format.DataOffset, present, format.StoredChannels(), stored);
        if (!samples.Decoder) {
            MakeUndecodable(format, "the samples cannot be reached");
            samples.Source = SampleSource::Undecodable;
            break;
        }
        samples.Source = SampleSource::Decoded;
        samples.DecodeFrames = samples.Decoder->Frames();
        break;
    }
    case SampleKind::Coded: {
        // Coded samples, and big-endian ones: libsndfile reads them.
        std::string error;
        samples.Decoder = SampleDecoder::Open(file, error);
        if (!samples.Decoder) {
            MakeUndecodable(format, error);
            samples.Source = SampleSource::Undecodable;
            break;
        }
        samples.Source = SampleSource::Decoded;
        const std::int64_t decoded = samples.Decoder->Frames();
        std::int64_t frames = decoded;
        const auto blockAlign = static_cast<std::uint16_t>(format.BlockAlign);
        const std::int64_t perBlock = FramesPerBlock(decoded, present, blockAlign);
        // Coded samples come in blocks; the "fact" chunk says how many of the last block's samples are
        // real, and beyond them lies padding, which decodes to noise. A count that falls short of the
        // last block is wrong (some writers give stereo files half their frames): every frame counts.
        // Plain samples have no padding, so their "fact" chunk has nothing to say.
        const std::int64_t fact = format.FactFrames && !format.PlainSamples() ? *format.FactFrames : 0;
        if (fact > 0 && decoded >= 0 && fact < decoded) {
            if (decoded - fact < perBlock) {
                frames = fact;
            } else {
                format.Notes.push_back({WavNoteKind::Notice, FactChunkNotice(fact, decoded)});
            }
        }
        if (fact > 0 && decoded < 0) {
            // Decoded to the fact count, and on to the end to see whether it holds.
            frames = fact;
            samples.PadFrames = kMpegPadFrames;
        }
        // Decoded to the end where the count is unknown; the playing time is then the header's.
        samples.DecodeFrames = frames >= 0 ? frames : INT64_MAX;
        format.Frames = frames >= 0 ? frames : AnnouncedFrames(format);
        if (cut) {
            format.MarkDataCut(
                fact > 0 ? fact
                : decoded >= 0 && blockAlign > 0
                    ? static_cast<std::int64_t>((format.DataBytes + blockAlign - 1) / blockAlign) * perBlock
                    : AnnouncedFrames(format));
        }
        break;
    }
    }
    return samples;
}

} // namespace pelarion
