#include "coded_wav.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pelarion::test {

namespace {

// A growing file in memory for libsndfile to write into.
struct MemoryFile {
    std::vector<std::uint8_t> Bytes;
    sf_count_t Position = 0;
};

MemoryFile& Of(void* user) {
    return *static_cast<MemoryFile*>(user);
}

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(Of(user).Bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& m = Of(user);
    const sf_count_t base = whence == SEEK_CUR ? m.Position : whence == SEEK_END ? Length(user) : 0;
    m.Position = std::max<sf_count_t>(0, base + offset);
    return m.Position;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
    MemoryFile& m = Of(user);
    const sf_count_t got = std::clamp<sf_count_t>(Length(user) - m.Position, 0, count);
    std::memcpy(out, m.Bytes.data() + m.Position, static_cast<std::size_t>(got));
    m.Position += got;
    return got;
}
sf_count_t Write(const void* in, sf_count_t count, void* user) {
    MemoryFile& m = Of(user);
    const auto end = static_cast<std::size_t>(m.Position + count);
    if (m.Bytes.size() < end) {
        m.Bytes.resize(end);
    }
    std::memcpy(m.Bytes.data() + m.Position, in, static_cast<std::size_t>(count));
    m.Position += count;
    return count;
}
sf_count_t Tell(void* user) {
    return Of(user).Position;
}

} // namespace

std::vector<std::uint8_t> CodedWav(int format, int channels, int rate, const std::vector<std::int16_t>& samples,
                                   bool variableBitRate) {
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    MemoryFile file;
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) {
        return {};
    }
    if (variableBitRate) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    sf_writef_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(sound);
    return file.Bytes;
}

std::vector<std::int16_t> Sine(int rate, int frames, double frequency, const std::vector<double>& amplitude) {
    std::vector<std::int16_t> samples;
    for (int f = 0; f < frames; ++f) {
        const double phase = 2.0 * std::numbers::pi * frequency * f / rate;
        for (const double a : amplitude) {
            samples.push_back(static_cast<std::int16_t>(std::lround(a * 32767.0 * std::sin(phase))));
        }
    }
    return samples;
}

} // namespace pelarion::test
