#include "wav_header.h"

#include "analysis_state.h"
#include "report_format.h"
#include "result_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pelarion {

namespace {

std::uint32_t u32le(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t i32le(const std::uint8_t* p) {
    return static_cast<std::int32_t>(u32le(p));
}
std::int16_t i16le(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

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

WaveHeader DecodeHeader(const std::uint8_t* b) {
    WaveHeader h{};
    std::memcpy(h.RiffTag, b, 4);
    h.RiffLen = u32le(b + 4);
    std::memcpy(h.WaveFmtTag, b + 8, 8);
    h.fmt_ChunkLen = i32le(b + 16);
    h.FormatTag = i16le(b + 20);
    h.Channels = i16le(b + 22);
    h.SampleRate = i32le(b + 24);
    h.ByteRate = i32le(b + 28);
    h.BlockAlign = i16le(b + 32);
    h.BitsPerSample = i16le(b + 34);
    return h;
}

constexpr std::uint32_t kDataTag = 0x64617461; // "data", oldest byte in the high bits
constexpr std::int16_t kFormatFloat = 3;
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

// Some writers put other chunks (bext, JUNK, ds64) between "WAVE" and the format chunk. Walks the chunk
// list from offset 12 to the "fmt " chunk and takes the format fields from its first 16 bytes, leaving the
// file right behind them, as after a canonical head. Without a format chunk ahead of "data", the head
// stays as read and the file goes back to offset 36.
void LocateFormatChunk(DataFile& file, WaveHeader& head) {
    constexpr int kMostChunks = 64;
    std::uint64_t offset = 12;
    for (int chunk = 0; chunk < kMostChunks && offset + 8 <= file.Length(); ++chunk) {
        std::uint8_t chunkHead[8];
        if (!file.Seek(offset) || file.Read(chunkHead, 8) != 8 || std::memcmp(chunkHead, "data", 4) == 0) {
            break;
        }
        const std::uint32_t chunkLength = u32le(chunkHead + 4);
        std::uint8_t body[16];
        if (std::memcmp(chunkHead, "fmt ", 4) == 0 && chunkLength >= 16 && file.Read(body, 16) == 16) {
            head.fmt_ChunkLen = static_cast<std::int32_t>(std::min<std::uint32_t>(chunkLength, INT32_MAX));
            head.FormatTag = i16le(body);
            head.Channels = i16le(body + 2);
            head.SampleRate = i32le(body + 4);
            head.ByteRate = i32le(body + 8);
            head.BlockAlign = i16le(body + 12);
            head.BitsPerSample = i16le(body + 14);
            return;
        }
        offset += 8 + std::uint64_t{chunkLength} + (chunkLength & 1); // chunks are padded to even lengths
    }
    file.Seek(36);
}

} // namespace

void AnalyzeHeader(AnalysisState& state, ResultView& view, std::int32_t index) {
    const std::string& path = state.SelectedFiles.at(static_cast<std::size_t>(index));
    state.DataFile.Close();
    std::string error;
    if (state.DataFile.Open(path, error)) {
        ReportHeader(state, view, path);
        return;
    }
    // The file's report ends here: its name and why it could not be read. The sample scan skips it.
    state.FileError = error;
    state.SampleBytes = 0;
    ++state.FailedFiles;
    state.ResultText +=
        "Filename:\t" + path + state.CrLf + "Cannot open the file: " + error + state.CrLf + state.CrLf;
    view.ShowResult();
    view.Refresh();
}

void ReportHeader(AnalysisState& state, ResultView& view, const std::string& path) {
    const std::string& crlf = state.CrLf;
    state.FileError.clear();
    state.SampleBytes = 0;

    // Lines are gathered apart and appended at the end: the text is only ever appended to.
    std::string lines = "Filename:\t" + path + crlf;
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
        file.Close();
        finish();
        return;
    }

    // A file shorter than the head leaves the missing fields at zero.
    std::uint8_t headBytes[36] = {};
    file.Read(headBytes, sizeof headBytes);
    WaveHeader head = DecodeHeader(headBytes);
    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0 && std::memcmp(head.WaveFmtTag, "WAVE", 4) == 0 &&
        length > sizeof headBytes) {
        LocateFormatChunk(file, head);
    }

    if (std::memcmp(head.RiffTag, "RIFF", 4) != 0) {
        lines += TagText(head.RiffTag, 4) + crlf;
    }
    if (static_cast<std::int64_t>(length) - 8 != static_cast<std::int64_t>(head.RiffLen)) {
        lines += IntText(head.RiffLen) + crlf;
    }

    if (std::memcmp(head.WaveFmtTag, "WAVEfmt ", 8) != 0) {
        view.PrintDiagnostic(TagText(head.WaveFmtTag, 8));
    }
    if (head.fmt_ChunkLen < 16) {
        view.PrintDiagnostic("fmt_ChunkLen = " + PrintIntText(head.fmt_ChunkLen));
    }
    if (head.FormatTag != 1) {
        view.PrintDiagnostic("WAV-file has no PCM format (" + PrintIntText(head.FormatTag) +
                             " instead of 1)");
    }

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

    // The rest of the format chunk; a huge length simply runs into the end of the file.
    // Its first bytes are kept: an extensible format names its sample type there.
    std::uint8_t extension[10] = {};
    if (head.fmt_ChunkLen > 16) {
        const auto rest = static_cast<std::uint64_t>(head.fmt_ChunkLen) - 16;
        const std::size_t kept =
            file.Read(extension, static_cast<std::size_t>(std::min<std::uint64_t>(rest, 10)));
        if (kept == sizeof extension) {
            file.Skip(rest - kept);
        }
    }
    // IEEE float samples: format code 3, or the extensible format (0xFFFE) with sub-format 3.
    state.FloatSamples =
        head.FormatTag == kFormatFloat || (head.FormatTag == kFormatExtensible && head.fmt_ChunkLen >= 26 &&
                                           extension[8] == 3 && extension[9] == 0);

    // Byte-wise search for "data": chunks in between are passed over without reading their lengths.
    std::uint32_t window = 0;
    std::uint8_t byte = 0;
    for (int i = 0; i < 4; ++i) {
        if (file.ReadByte(byte)) {
            window = window << 8 | byte;
        }
    }
    if (file.Eof() || !file.SearchTag(window, kDataTag)) {
        lines += "No data chuk found!" + crlf;
        finish();
        return;
    }

    // A length cut off by the end of the file counts as 0.
    std::uint8_t lengthBytes[4] = {};
    const std::uint32_t dataLen = file.Read(lengthBytes, 4) == 4 ? u32le(lengthBytes) : 0;
    std::uint64_t sampleBytes = dataLen;
    if (dataLen == kLengthUnknown || dataLen == kLengthUnknownAlt) {
        // A writer that could not go back to fill in the length: the samples run to the end of the file,
        // which may hold more than a 32-bit length can say.
        sampleBytes = length - std::min(length, file.Position());
    }
    state.SampleBytes = sampleBytes;

    std::int64_t frames = 0;
    if (head.BitsPerSample > 0 && head.Channels > 0) {
        // Ties to even, in the division order of the format (12-bit mono: 1000 / 1.5 gives 667).
        frames = static_cast<std::int64_t>(
            std::nearbyint(static_cast<double>(sampleBytes) / (head.BitsPerSample / 8.0) / head.Channels));
    }
    state.FrameCount = frames;
    const double playTime = head.SampleRate > 0 ? static_cast<double>(frames) / head.SampleRate : 0.0;
    lines += "Length of file:\t" + PlayTimeText(playTime) + " (Min:Sec)" + crlf;
    finish();
}

} // namespace pelarion
