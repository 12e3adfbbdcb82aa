#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelarion::test {

// Builds WAV file bytes for tests: a canonical 44-byte file by default, with every header field open to
// any value, extra bytes in the format chunk, chunks before the data and bytes after it.
struct WavBuilder {
    std::string RiffTag = "RIFF";
    std::optional<std::uint32_t> RiffLen; // default: the file's length - 8
    std::string WaveFmtTag = "WAVEfmt ";
    std::int32_t FmtChunkLen = 16;
    std::int16_t FormatTag = 1;
    std::int16_t Channels = 2;
    std::int32_t SampleRate = 44100;
    std::optional<std::int32_t> ByteRate;   // default: BlockAlign * SampleRate
    std::optional<std::int16_t> BlockAlign; // default: Channels * BitsPerSample / 8
    std::int16_t BitsPerSample = 16;
    std::vector<std::uint8_t> FmtExtra;   // bytes after the 16-byte format body
    std::vector<std::uint8_t> BeforeData; // anything between the format chunk and "data"
    bool HasDataChunk = true;
    std::string DataTag = "data";
    std::optional<std::uint32_t> DataLen; // default: Samples.size()
    std::vector<std::uint8_t> Samples;
    std::vector<std::uint8_t> After; // bytes after the sample data
    // Every number of the header big-endian, as in RIFX files (set RiffTag too); Samples16 follows it.
    bool BigEndian = false;

    WavBuilder& Samples16(const std::vector<std::int16_t>& values);
    WavBuilder& Samples8(const std::vector<std::uint8_t>& values);

    std::vector<std::uint8_t> Bytes() const;
};

// A chunk: four-character tag, 32-bit length, body.
std::vector<std::uint8_t> Chunk(const std::string& tag, const std::vector<std::uint8_t>& body);
void PutLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes);

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes to a file of that name in the folder and returns its full path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace pelarion::test
