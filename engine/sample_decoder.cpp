#include "sample_decoder.h"

#include "data_file.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>

namespace pelarion {

namespace {

DataFile& FileOf(void* user) {
    return *static_cast<DataFile*>(user);
}

// libsndfile reads through these, so that it sees exactly the bytes the rest of the analysis sees.
sf_count_t FileLength(void* user) {
    return static_cast<sf_count_t>(FileOf(user).Length());
}

sf_count_t FileTell(void* user) {
    return static_cast<sf_count_t>(FileOf(user).Position());
}

sf_count_t FileSeek(sf_count_t offset, int whence, void* user) {
    DataFile& file = FileOf(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<sf_count_t>(file.Position());
    } else if (whence == SEEK_END) {
        // Only the MPEG decoder asks for this, to estimate a stream's length from its first frame's bit
        // rate, and libsndfile then stops reading at that estimate: a variable bit rate stream would be
        // cut short. Refused, the length stays unknown and the stream decodes to its real end.
        return -1;
    }
    if (offset > std::numeric_limits<sf_count_t>::max() - base) {
        return -1;
    }
    const sf_count_t target = base + offset;
    if (target < 0 || !file.Seek(static_cast<std::uint64_t>(target))) {
        return -1;
    }
    return target;
}

sf_count_t FileRead(void* out, sf_count_t count, void* user) {
    return count <= 0 ? 0 : static_cast<sf_count_t>(FileOf(user).Read(out, static_cast<std::size_t>(count)));
}

sf_count_t NoWrite(const void*, sf_count_t, void*) {
    return 0;
}

// The delivery that keeps every decoded digit: codings of up to 16 bits as 16-bit integers, wider
// integer codings as 32-bit integers, floating-point codings (and MPEG, which decodes to floating point)
// as floats or doubles.
SampleCoding DeliveryFor(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return SampleCoding::Signed32;
    case SF_FORMAT_DOUBLE:
        return SampleCoding::Float64;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return SampleCoding::Float32;
    default:
        return SampleCoding::Signed16;
    }
}

// The kernels read little-endian samples; on a big-endian processor the decoded samples are turned.
void ToLittleEndian(std::uint8_t* data, std::size_t samples, std::size_t width) {
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < samples; ++i) {
            std::reverse(data + i * width, data + (i + 1) * width);
        }
    } else {
        (void)data;
        (void)samples;
        (void)width;
    }
}

} // namespace

std::unique_ptr<SampleDecoder> SampleDecoder::Open(DataFile& file, std::string& error) {
    static SF_VIRTUAL_IO io{FileLength, FileSeek, FileRead, NoWrite, FileTell};
    if (!file.Seek(0)) {
        error = "the file cannot be read from its start";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* sound = nullptr;
    {
        // libsndfile keeps the reason of a failed open in one global: files opened on several threads
        // would read each other's reasons.
        static std::mutex openMutex;
        const std::lock_guard lock(openMutex);
        sound = sf_open_virtual(&io, SFM_READ, &info, &file);
        if (sound == nullptr) {
            error = sf_strerror(nullptr);
            return nullptr;
        }
    }
    std::unique_ptr<SampleDecoder> decoder(new SampleDecoder);
    decoder->sound_ = sound;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_RF64) {
        error = "not a WAV file to the decoder";
        return nullptr;
    }
    if (info.channels < 1) {
        error = "no channels to decode";
        return nullptr;
    }
    decoder->frames_ = info.frames == SF_COUNT_MAX ? -1 : std::max<sf_count_t>(info.frames, 0);
    decoder->channels_ = static_cast<std::size_t>(info.channels);
    decoder->coding_ = DeliveryFor(info.format);
    const int coding = info.format & SF_FORMAT_SUBMASK;
    decoder->splittable_ = coding == SF_FORMAT_ULAW || coding == SF_FORMAT_ALAW ||
                           coding == SF_FORMAT_IMA_ADPCM || coding == SF_FORMAT_MS_ADPCM;
    return decoder;
}

bool SampleDecoder::Seek(std::int64_t frame) {
    return sf_seek(sound_, static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
}

SampleDecoder::~SampleDecoder() {
    if (sound_ != nullptr) {
        sf_close(sound_);
    }
}

std::size_t SampleDecoder::Read(std::uint8_t* out, std::size_t frames) {
    const auto want = static_cast<sf_count_t>(frames);
    sf_count_t got = 0;
    switch (coding_) {
    case SampleCoding::Signed32:
        got = sf_readf_int(sound_, reinterpret_cast<int*>(out), want);
        break;
    case SampleCoding::Float32:
        got = sf_readf_float(sound_, reinterpret_cast<float*>(out), want);
        break;
    case SampleCoding::Float64:
        got = sf_readf_double(sound_, reinterpret_cast<double*>(out), want);
        break;
    default:
        got = sf_readf_short(sound_, reinterpret_cast<short*>(out), want);
        break;
    }
    const auto decoded = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
    ToLittleEndian(out, decoded * channels_, BytesPerSample(coding_));
    return decoded;
}

std::string SampleDecoder::Error() const {
    return sf_error(sound_) != SF_ERR_NO_ERROR ? sf_strerror(sound_) : std::string();
}

} // namespace pelarion
