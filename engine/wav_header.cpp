#include "wav_header.h"

#include "analysis_state.h"
#include "byte_order.h"
#include "chunk_list.h"
#include "report_format.h"
#include "result_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace pelarion {

namespace {

// The file's first 36 bytes, decoded field by field.
struct WaveHeader {
    std::uint8_t RiffTag[4];
    std::uint32_t RiffLen; // the RIFF length is unsigned
    std::uint8_t WaveFmtTag[8];
    std::int32_t fmt_ChunkLen;
    std::int16_t FormatTag;
    std::int16_t Channels;
    std::int32_t SampleRate;
    std::int32_t ByteRate;
    std::int16_t BlockAlign;
    std::int16_t BitsPerSample;
};

// The format fields, the 16 bytes at the start of a format chunk's body.
void DecodeFormatFields(WaveHeader& h, const std::uint8_t* b, ByteOrder order) {
    h.FormatTag = static_cast<std::int16_t>(U16(b, order));
    h.Channels = static_cast<std::int16_t>(U16(b + 2, order));
    h.SampleRate = static_cast<std::int32_t>(U32(b + 4, order));
    h.ByteRate = static_cast<std::int32_t>(U32(b + 8, order));
    h.BlockAlign = static_cast<std::int16_t>(U16(b + 12, order));
    h.BitsPerSample = static_cast<std::int16_t>(U16(b + 14, order));
}

WaveHeader DecodeHeader(const std::uint8_t* b, ByteOrder order) {
    WaveHeader h{};
    std::memcpy(h.RiffTag, b, 4);
    h.RiffLen = U32(b + 4, order);
    std::memcpy(h.WaveFmtTag, b + 8, 8);
    h.fmt_ChunkLen = static_cast<std::int32_t>(U32(b + 16, order));
    DecodeFormatFields(h, b + 20, order);
    return h;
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
constexpr std::int32_t kFormatPcm = 1;
constexpr std::int32_t kFormatFloat = 3;
constexpr std::int16_t kFormatExtensible = -2; // 0xFFFE
// Data lengths that streaming writers leave in place of the real one.
constexpr std::uint32_t kLengthUnknown = 0xFFFFFFFF;
constexpr std::uint32_t kLengthUnknownAlt = 0x7FFFF000;

// Playing time as minutes and seconds; a remainder that would show as "60" carries into the minutes.
std::string PlayTimeText(double playTime) {
    double minutes = std::floor(playTime / 60.0);
    double seconds = playTime - minutes * 60.0;
    if (FormatNumber(seconds, "00") == "60") {
        minutes += 1.0;
        seconds = 0.0;
    }
    return FormatNumber(minutes, "00:") + FormatNumber(seconds, "00");
}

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
void LocateFormatChunk(DataFile& file, WaveHeader& head, FormatChunkPlace& place, ByteOrder order) {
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

// Where the sample data lies, as the header reader found it.
struct SampleData {
    std::uint64_t Offset;
    std::uint64_t Bytes;
    // Whether Bytes is the data chunk's own word, not a length taken from the end of the file.
    bool LengthStated;
    // The frame count of a "fact" chunk ahead of the data.
    std::optional<std::uint32_t> FactFrames;
};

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

// Sample data cut short, unless the file's form is damaged before it.
void MarkCut(FileOutcome& outcome) {
    if (outcome.Damage == FileDamage::None) {
        outcome.Damage = FileDamage::DataCut;
    }
}

// Decides how the scan gets the samples (state.Format, and state.Outcome for a coding nothing decodes or
// sample data cut short) and returns the frames the playing time counts.
std::int64_t DecideSampleFormat(AnalysisState& state, ResultView& view, const WaveHeader& head,
                                std::int32_t formatCode, ByteOrder order, const SampleData& data) {
    DataFile& file = state.DataFile;
    SampleFormat& format = state.Format;
    FileOutcome& outcome = state.Outcome;
    const auto channels = static_cast<std::uint16_t>(head.Channels);
    const auto bits = static_cast<std::uint16_t>(head.BitsPerSample);
    const auto byteRate = static_cast<std::uint32_t>(head.ByteRate);
    const auto sampleRate = static_cast<std::uint32_t>(head.SampleRate);
    const bool floatSamples = formatCode == kFormatFloat;
    const bool plainSamples = formatCode == kFormatPcm || floatSamples;
    // The sample bytes the file holds, and whether the data chunk announces more.
    const std::uint64_t present =
        std::min<std::uint64_t>(data.Bytes, file.Length() - std::min(file.Length(), data.Offset));
    const bool cut = data.LengthStated && present < data.Bytes;
    std::int64_t frames = 0;
    // Where the samples cannot be counted before they are decoded, the header's own word: the frame
    // count of its "fact" chunk, else the data length over the byte rate (held below 2^62: a length
    // from garbage must not overflow the count).
    const auto announcedFrames = [&]() -> std::int64_t {
        if (data.FactFrames) {
            return *data.FactFrames;
        }
        if (byteRate > 0 && sampleRate > 0) {
            return static_cast<std::int64_t>(
                std::min(std::nearbyint(static_cast<double>(data.Bytes) / byteRate * sampleRate), 0x1p62));
        }
        return 0;
    };
    const auto undecodable = [&](std::string reason) {
        format.Source = SampleSource::Undecodable;
        outcome.DecodeError = std::move(reason);
        return announcedFrames();
    };
    const std::optional<SampleCoding> coding = CodingForBits(bits, floatSamples);
    if (plainSamples && (channels == 0 || bits == 0)) {
        // No samples can be told apart: the table stays at zero.
    } else if (plainSamples && floatSamples && bits != 16 && bits != 32 && bits != 64) {
        return undecodable(IntText(bits) + "-bit floating-point samples have no standard coding");
    } else if (const bool half = floatSamples && bits == 16;
               plainSamples && (coding || half) && (order == ByteOrder::Big || half)) {
        // Big-endian samples (RIFX) and half precision, turned into what the kernels read: every value
        // stays exactly as stored.
        SampleDecoder::StoredSamples stored;
        stored.HalfFloat = half;
        stored.Coding = coding.value_or(SampleCoding::Float32);
        stored.BigEndian = order == ByteOrder::Big;
        format.Decoder = SampleDecoder::OpenConverted(file, data.Offset, present, channels, stored);
        if (!format.Decoder) {
            return undecodable("the samples cannot be reached");
        }
        format.Source = SampleSource::Decoded;
        frames = format.Decoder->Frames();
        format.DecodeFrames = frames;
        const std::uint64_t frameBytes =
            std::uint64_t{channels} * (stored.HalfFloat ? 2 : BytesPerSample(stored.Coding));
        // The playing time counts the frames announced, as for little-endian samples.
        frames = static_cast<std::int64_t>(data.Bytes / frameBytes);
        if (cut && present / frameBytes < data.Bytes / frameBytes) {
            MarkCut(outcome);
            outcome.AnnouncedFrames = frames;
        }
    } else if (plainSamples && coding) {
        // Integer PCM and IEEE float are read as stored. Frames are whole containers: 20-bit samples take
        // 3 bytes, 12-bit ones 2.
        format.Source = SampleSource::Raw;
        format.Coding = *coding;
        format.Channels = channels;
        format.DataOffset = data.Offset;
        format.DataBytes = data.Bytes;
        frames = static_cast<std::int64_t>(data.Bytes / format.FrameBytes());
        if (cut && present / format.FrameBytes() < data.Bytes / format.FrameBytes()) {
            MarkCut(outcome);
            outcome.AnnouncedFrames = frames;
        }
    } else {
        // Coded samples, and big-endian ones: libsndfile reads them.
        std::string error;
        format.Decoder = SampleDecoder::Open(file, error);
        if (!format.Decoder) {
            return undecodable(error);
        }
        format.Source = SampleSource::Decoded;
        const std::int64_t decoded = format.Decoder->Frames();
        frames = decoded;
        const auto blockAlign = static_cast<std::uint16_t>(head.BlockAlign);
        const std::int64_t perBlock = FramesPerBlock(decoded, present, blockAlign);
        // Coded samples come in blocks; the "fact" chunk says how many of the last block's samples are
        // real, and beyond them lies padding, which decodes to noise. A count that falls short of the
        // last block is wrong (some writers give stereo files half their frames): every frame counts.
        // Plain samples have no padding, so their "fact" chunk has nothing to say.
        const std::int64_t fact = data.FactFrames && !plainSamples ? *data.FactFrames : 0;
        if (fact > 0 && decoded >= 0 && fact < decoded) {
            if (decoded - fact < perBlock) {
                frames = fact;
            } else {
                view.PrintDiagnostic(FactChunkNotice(fact, decoded));
            }
        }
        if (fact > 0 && decoded < 0) {
            // Decoded to the fact count, and on to the end to see whether it holds.
            frames = fact;
            format.PadFrames = kMpegPadFrames;
        }
        // Decoded to the end where the count is unknown; the playing time is then the header's.
        format.DecodeFrames = frames >= 0 ? frames : INT64_MAX;
        if (frames < 0) {
            frames = announcedFrames();
        }
        if (cut) {
            MarkCut(outcome);
            outcome.AnnouncedFrames =
                fact > 0 ? fact
                : decoded >= 0 && blockAlign > 0
                    ? static_cast<std::int64_t>((data.Bytes + blockAlign - 1) / blockAlign) * perBlock
                    : announcedFrames();
        }
    }
    return frames;
}

} // namespace

void AnalyzeHeader(AnalysisState& state, ResultView& view, std::int32_t index) {
    // A new file: nothing of the previous one's format or outcome may carry over.
    state.Format = {};
    state.Outcome = {};
    state.HeaderRead = false;
    state.Levels = {};
    const std::string& path = state.SelectedFiles.at(static_cast<std::size_t>(index));
    state.DataFile.Close();
    std::string error;
    if (state.DataFile.Open(path, error)) {
        ReportHeader(state, view, path);
        return;
    }
    // The file's report ends here: its name and why it could not be read. The sample scan skips it.
    state.Outcome.OpenError = error;
    state.ResultText += "Filename:\t" + PathText(path) + state.CrLf + "Cannot open the file: " + error +
                        state.CrLf + state.CrLf;
    view.ShowResult();
    view.Refresh();
}

void ReportHeader(AnalysisState& state, ResultView& view, const std::string& path) {
    const std::string& crlf = state.CrLf;

    // Lines are gathered apart and appended at the end: the text is only ever appended to.
    std::string lines = "Filename:\t" + PathText(path) + crlf;
    const auto finish = [&] {
        state.ResultText += lines;
        view.ShowResult();
        view.Refresh();
    };

    DataFile& file = state.DataFile;
    const std::uint64_t length = file.Length();
    lines += "Filelength:\t" +
             FormatNumber(static_cast<double>(length) / 1024.0 / 1024.0, "0.000 MB", state.DecimalSeparator) +
             crlf;
    if (length == 0) {
        state.Outcome.Damage = FileDamage::Empty;
        file.Close();
        finish();
        return;
    }

    // A file shorter than the head leaves the missing fields at zero.
    std::uint8_t headBytes[36] = {};
    file.Read(headBytes, sizeof headBytes);
    const ByteOrder order = OrderOf(headBytes);
    WaveHeader head = DecodeHeader(headBytes, order);
    FormatChunkPlace place;
    place.End = ChunkEnd(20, head.fmt_ChunkLen);
    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0 && std::memcmp(head.WaveFmtTag, "WAVE", 4) == 0 &&
        length > sizeof headBytes) {
        LocateFormatChunk(file, head, place, order);
    }
    FileDamage& damage = state.Outcome.Damage;
    if (!LooksLikeWav(headBytes, length)) {
        damage = FileDamage::NotWav;
    } else if (length < sizeof headBytes || place.FormatCut) {
        damage = FileDamage::HeaderCut;
    }

    if (std::memcmp(head.RiffTag, "RIFF", 4) != 0) {
        lines += TagText(head.RiffTag, 4) + crlf;
    }
    if (static_cast<std::int64_t>(length) - 8 != static_cast<std::int64_t>(head.RiffLen)) {
        lines += IntText(head.RiffLen) + crlf;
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
    std::int32_t formatCode = head.FormatTag;
    if (extensible) {
        formatCode = head.fmt_ChunkLen >= 26 && kept == sizeof extension ? U16(extension + 8, order)
                                                                         : kFormatPcm;
    }
    const bool plainSamples = formatCode == kFormatPcm || formatCode == kFormatFloat;

    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0) {
        view.PrintDiagnostic(TagText(head.WaveFmtTag, 8));
    }
    if (head.fmt_ChunkLen < 16) {
        view.PrintDiagnostic("fmt_ChunkLen = " + PrintIntText(head.fmt_ChunkLen));
    }
    if (head.FormatTag != 1 && !(extensible && plainSamples && kept == sizeof extension)) {
        view.PrintDiagnostic("WAV-file has no PCM format (" + PrintIntText(head.FormatTag) +
                             " instead of 1)");
    }

    state.HeaderRead = true;
    state.StoredChannels = static_cast<std::uint16_t>(head.Channels);
    state.StoredSampleRate = static_cast<std::uint32_t>(head.SampleRate);
    state.StoredBits = static_cast<std::uint16_t>(head.BitsPerSample);
    state.Channels = head.Channels;
    lines +=
        "Nr of channels:\t" + IntText(head.Channels) + (head.Channels == 1 ? " (Mono)" : " (Stereo)") + crlf;
    state.SampleRate = head.SampleRate;
    lines += "Sample frequ.:\t" + IntText(head.SampleRate) + " Hz" + crlf;
    state.BitsPerSample = head.BitsPerSample;
    lines += "Resolution:\t" + IntText(head.BitsPerSample) + " bit" + crlf;

    // Products in 64 bits: no header value can overflow them.
    if (std::int64_t{head.BlockAlign} * head.SampleRate != head.ByteRate) {
        lines += IntText(head.ByteRate) + crlf;
    }
    if (std::int64_t{head.Channels} * head.BitsPerSample != std::int64_t{head.BlockAlign} * 8) {
        lines += IntText(head.BlockAlign) + crlf;
    }

    std::optional<std::uint32_t> factFrames;
    if (!FindSampleData(file, place, searchStart, factFrames, order)) {
        if (damage == FileDamage::None) {
            damage = FileDamage::NoData;
        }
        lines += "No data chuk found!" + crlf;
        finish();
        return;
    }

    // A length cut off by the end of the file counts as 0.
    std::uint8_t lengthBytes[4] = {};
    const bool lengthRead = file.Read(lengthBytes, 4) == 4;
    const std::uint32_t dataLen = lengthRead ? U32(lengthBytes, order) : 0;
    if (!lengthRead && damage == FileDamage::None) {
        damage = FileDamage::HeaderCut;
    }
    std::uint64_t sampleBytes = dataLen;
    bool lengthStated = true;
    if (dataLen == kLengthUnknown && place.Ds64DataBytes) {
        sampleBytes = *place.Ds64DataBytes; // RF64: the real length is in the ds64 chunk
    } else if (dataLen == kLengthUnknown || dataLen == kLengthUnknownAlt) {
        // A writer that could not go back to fill in the length: the samples run to the end of the file,
        // which may hold more than a 32-bit length can say.
        sampleBytes = length - std::min(length, file.Position());
        lengthStated = false;
    }

    const std::int64_t frames = DecideSampleFormat(state, view, head, formatCode, order,
                                                   {file.Position(), sampleBytes, lengthStated, factFrames});
    state.FrameCount = frames;
    // Times count with the rate as the file stores it, unsigned.
    const double playTime =
        state.StoredSampleRate > 0 ? static_cast<double>(frames) / state.StoredSampleRate : 0.0;
    lines += "Length of file:\t" + PlayTimeText(playTime) + " (Min:Sec)" + crlf;
    finish();
}

} // namespace pelarion
