#include "wav_builder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pelarion::test {

void PutLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

namespace {
void PutTag(std::vector<std::uint8_t>& out, const std::string& tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}
} // namespace

std::vector<std::uint8_t> Chunk(const std::string& tag, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    PutTag(out, tag);
    PutLE(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

WavBuilder& WavBuilder::Samples16(const std::vector<std::int16_t>& values) {
    Samples.clear();
    for (const std::int16_t v : values) {
        const auto bits = static_cast<std::uint16_t>(v);
        PutLE(Samples, BigEndian ? static_cast<std::uint16_t>(bits >> 8 | bits << 8) : bits, 2);
    }
    return *this;
}

WavBuilder& WavBuilder::Samples8(const std::vector<std::uint8_t>& values) {
    Samples = values;
    return *this;
}

std::vector<std::uint8_t> WavBuilder::Bytes() const {
    const auto blockAlign = BlockAlign.value_or(static_cast<std::int16_t>(Channels * BitsPerSample / 8));
    // Numbers in the file's byte order: RIFX files keep them big-endian.
    const auto put = [this](std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * (BigEndian ? bytes - 1 - i : i))));
        }
    };
    std::vector<std::uint8_t> out;
    PutTag(out, RiffTag);
    PutLE(out, 0, 4); // RIFF length, filled in below
    PutTag(out, WaveFmtTag);
    put(out, static_cast<std::uint32_t>(FmtChunkLen), 4);
    put(out, static_cast<std::uint16_t>(FormatTag), 2);
    put(out, static_cast<std::uint16_t>(Channels), 2);
    put(out, static_cast<std::uint32_t>(SampleRate), 4);
    put(out,
        static_cast<std::uint32_t>(ByteRate.value_or(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(blockAlign) * static_cast<std::uint32_t>(SampleRate)))),
        4);
    put(out, static_cast<std::uint16_t>(blockAlign), 2);
    put(out, static_cast<std::uint16_t>(BitsPerSample), 2);
    out.insert(out.end(), FmtExtra.begin(), FmtExtra.end());
    out.insert(out.end(), BeforeData.begin(), BeforeData.end());
    if (HasDataChunk) {
        PutTag(out, DataTag);
        put(out, DataLen.value_or(static_cast<std::uint32_t>(Samples.size())), 4);
    }
    out.insert(out.end(), Samples.begin(), Samples.end());
    out.insert(out.end(), After.begin(), After.end());
    const std::uint32_t riffLen = RiffLen.value_or(static_cast<std::uint32_t>(out.size() - 8));
    std::vector<std::uint8_t> lengthBytes;
    put(lengthBytes, riffLen, 4);
    std::copy(lengthBytes.begin(), lengthBytes.end(), out.begin() + 4);
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelarion-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

} // namespace pelarion::test
