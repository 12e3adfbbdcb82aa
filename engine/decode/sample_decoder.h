#pragma once

#include "scan/channel_stats.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace pelarion {

class DataFile;

// The samples of a coded WAV file (mu-law, A-law, ADPCM, GSM 6.10, MPEG and whatever else libsndfile
// decodes inside a RIFF/RF64 WAVE container), decoded block by block with libsndfile. It reads through
// the DataFile, so files and bytes in memory decode alike; the DataFile must outlive the decoder.
class SampleDecoder {
public:
    // Opens the file from its start. Returns null and puts the decoder's reason into error when the file
    // is not a WAV file libsndfile decodes.
    static std::unique_ptr<SampleDecoder> Open(DataFile& file, std::string& error);
    // Plain samples stored otherwise than the kernels read them, which libsndfile does not read either
    // (big-endian extensible files, half precision): the bytes from offset on, bytes long, each sample
    // turned into the little-endian coding the kernels count, of exactly its value.
    struct StoredSamples {
        SampleCoding Coding = SampleCoding::Signed16; // as delivered; ignored for half precision
        bool HalfFloat = false;                       // IEEE half precision, delivered as Float32
        bool BigEndian = false;
    };
    static std::unique_ptr<SampleDecoder> OpenConverted(DataFile& file, std::uint64_t offset,
                                                        std::uint64_t bytes, std::size_t channels,
                                                        StoredSamples stored);
    ~SampleDecoder();
    SampleDecoder(const SampleDecoder&) = delete;
    SampleDecoder& operator=(const SampleDecoder&) = delete;

    // Frames as the file announces them; -1 when the decoder cannot tell before decoding (MPEG).
    std::int64_t Frames() const { return frames_; }
    std::size_t Channels() const { return channels_; }
    // How the decoded samples are delivered: 16-bit integers for codings of up to 16 bits, 32-bit integers
    // for wider ones, IEEE floats (1.0 full scale) for codings that decode to floating point.
    SampleCoding Coding() const { return coding_; }

    // Whether decoding from any frame gives the samples a decode from the start gives there: codings of
    // single samples (mu-law, A-law) or of blocks that each start afresh (IMA and MS ADPCM).
    bool Splittable() const { return splittable_; }
    // Moves to the frame (0 the first); false when the decoder cannot.
    bool Seek(std::int64_t frame);
    // Decodes up to frames frames into out (Channels() samples of Coding() each, little-endian) and
    // returns the frames decoded; 0 at the end of the samples.
    std::size_t Read(std::uint8_t* out, std::size_t frames);
    // The decoder's complaint when decoding stopped early, else empty.
    std::string Error() const;

private:
    SampleDecoder() = default;
    std::size_t ReadConverted(std::uint8_t* out, std::size_t frames);

    sf_private_tag* sound_ = nullptr;
    // The converted source: its file, first sample byte, stored form, frames done, and a buffer for one
    // read.
    DataFile* storedFile_ = nullptr;
    std::uint64_t storedOffset_ = 0;
    StoredSamples stored_;
    std::size_t storedWidth_ = 0;
    std::int64_t storedDone_ = 0;
    std::vector<std::uint8_t> storedBytes_;
    std::int64_t frames_ = 0;
    std::size_t channels_ = 0;
    SampleCoding coding_ = SampleCoding::Signed16;
    bool splittable_ = false;
};

} // namespace pelarion
