#include "decode/sample_decoder.h"

#include "decode/sndfile_library.h"
#include "io/data_file.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>

namespace pelarion {

namespace {

// libsndfile's functions; only called once Open has loaded the library.
const SndfileLibrary& Lib() {
    std::string unused;
    return *Sndfile(unused);
}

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

// libsndfile's reader of each type it delivers.
sf_count_t ReadFrames(SNDFILE* sound, short* out, sf_count_t frames) {
    return Lib().sf_readf_short(sound, out, frames);
}
sf_count_t ReadFrames(SNDFILE* sound, int* out, sf_count_t frames) {
    return Lib().sf_readf_int(sound, out, frames);
}
sf_count_t ReadFrames(SNDFILE* sound, float* out, sf_count_t frames) {
    return Lib().sf_readf_float(sound, out, frames);
}
sf_count_t ReadFrames(SNDFILE* sound, double* out, sf_count_t frames) {
    return Lib().sf_readf_double(sound, out, frames);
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

// The single-precision bits of a half-precision value: every half is exactly a float.
std::uint32_t HalfToFloatBits(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000U) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    std::uint32_t mantissa = half & 0x3FFU;
    if (exponent == 0x1F) {
        return sign | 0x7F800000U | mantissa << 13; // infinity or NaN
    }
    if (exponent != 0) {
        return sign | (exponent + 112) << 23 | mantissa << 13;
    }
    if (mantissa == 0) {
        return sign; // signed zero
    }
    // Subnormal: shift the mantissa up to an implicit leading one, lowering the exponent as it goes.
    std::uint32_t shifted = 113;
    while ((mantissa & 0x400U) == 0) {
        mantissa <<= 1;
        --shifted;
    }
    return sign | shifted << 23 | (mantissa & 0x3FFU) << 13;
}

} // namespace

std::unique_ptr<SampleDecoder> SampleDecoder::OpenConverted(DataFile& file, std::uint64_t offset,
                                                            std::uint64_t bytes, std::size_t channels,
                                                            StoredSamples stored) {
    if (channels == 0 || !file.Seek(offset)) {
        return nullptr;
    }
    std::unique_ptr<SampleDecoder> decoder(new SampleDecoder);
    decoder->storedFile_ = &file;
    decoder->storedOffset_ = offset;
    decoder->stored_ = stored;
    decoder->storedWidth_ = stored.HalfFloat ? 2 : BytesPerSample(stored.Coding);
    decoder->frames_ = static_cast<std::int64_t>(bytes / (decoder->storedWidth_ * channels));
    decoder->channels_ = channels;
    decoder->coding_ = stored.HalfFloat ? SampleCoding::Float32 : stored.Coding;
    return decoder;
}

std::unique_ptr<SampleDecoder> SampleDecoder::Open(DataFile& file, std::string& error) {
    static SF_VIRTUAL_IO io{FileLength, FileSeek, FileRead, NoWrite, FileTell};
    if (!file.Seek(0)) {
        error = "the file cannot be read from its start";
        return nullptr;
    }
    std::string why;
    const SndfileLibrary* sndfile = Sndfile(why);
    if (sndfile == nullptr) {
        error = "the decoder cannot be loaded: " + why;
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* sound = nullptr;
    {
        // libsndfile keeps the reason of a failed open in one global: files opened on several threads
        // would read each other's reasons.
        static std::mutex openMutex;
        const std::lock_guard lock(openMutex);
        sound = sndfile->sf_open_virtual(&io, SFM_READ, &info, &file);
        if (sound == nullptr) {
            error = sndfile->sf_strerror(nullptr);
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
    if (storedFile_ != nullptr) {
        if (frame < 0 || frame > frames_ ||
            !storedFile_->Seek(storedOffset_ +
                               static_cast<std::uint64_t>(frame) * storedWidth_ * channels_)) {
            return false;
        }
        storedDone_ = frame;
        return true;
    }
    return Lib().sf_seek(sound_, static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
}

SampleDecoder::~SampleDecoder() {
    if (sound_ != nullptr) {
        Lib().sf_close(sound_);
    }
}

std::size_t SampleDecoder::Read(std::uint8_t* out, std::size_t frames) {
    if (storedFile_ != nullptr) {
        return ReadConverted(out, frames);
    }
    const auto want = static_cast<sf_count_t>(frames);
    // Into the C type of the delivered coding (DeliveryFor chooses only codings libsndfile delivers).
    const sf_count_t got = WithCoding(coding_, [&]<typename Coding>() -> sf_count_t {
        using Stored = typename Coding::Stored;
        if constexpr (requires(Stored * p) { ReadFrames(sound_, p, want); }) {
            return ReadFrames(sound_, reinterpret_cast<Stored*>(out), want);
        } else {
            return 0;
        }
    });
    const auto decoded = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
    ToLittleEndian(out, decoded * channels_, BytesPerSample(coding_));
    return decoded;
}

std::size_t SampleDecoder::ReadConverted(std::uint8_t* out, std::size_t frames) {
    const std::size_t width = storedWidth_;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(frames), std::max<std::int64_t>(frames_ - storedDone_, 0)));
    storedBytes_.resize(want * width * channels_);
    const std::size_t got = storedFile_->Read(storedBytes_.data(), storedBytes_.size()) / (width * channels_);
    std::uint8_t sample[8];
    for (std::size_t i = 0; i < got * channels_; ++i) {
        const std::uint8_t* in = storedBytes_.data() + i * width;
        if (stored_.BigEndian) {
            std::reverse_copy(in, in + width, sample);
        } else {
            std::copy(in, in + width, sample);
        }
        if (stored_.HalfFloat) {
            const std::uint32_t bits =
                HalfToFloatBits(static_cast<std::uint16_t>(sample[0] | sample[1] << 8));
            for (std::size_t k = 0; k < 4; ++k) {
                out[4 * i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
            }
        } else {
            std::copy(sample, sample + width, out + i * width);
        }
    }
    storedDone_ += static_cast<std::int64_t>(got);
    return got;
}

std::string SampleDecoder::Error() const {
    if (storedFile_ != nullptr) {
        return storedFile_->Error();
    }
    return Lib().sf_error(sound_) != SF_ERR_NO_ERROR ? Lib().sf_strerror(sound_) : std::string();
}

} // namespace pelarion
