#pragma once

#include "decode/sample_decoder.h"
#include "scan/channel_stats.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelarion {

class DataFile;
struct WavFormat;

// Where the scan gets the current file's samples from.
enum class SampleSource {
    None,        // no samples to count: an empty file, no "data", no channels or resolution in the header
    Raw,         // integer PCM or IEEE float, read (or mapped) straight from the file
    Decoded,     // a coded format, decoded by Decoder
    Undecodable, // a coded format nothing here decodes (the reason is in FileOutcome::DecodeError)
};

// How the current file's samples are had, decided once by the header reader and handed to the scan.
struct SampleFormat {
    SampleSource Source = SampleSource::None;
    // Raw: how each sample is stored, and how many samples make a frame.
    SampleCoding Coding = SampleCoding::Signed16;
    std::size_t Channels = 0;
    // Raw: the first sample byte, and the sample bytes the header announces (the file may hold fewer).
    std::uint64_t DataOffset = 0;
    std::uint64_t DataBytes = 0;
    // Decoded: the decoder, reading through DataFile, and the frames to decode.
    std::unique_ptr<SampleDecoder> Decoder;
    std::int64_t DecodeFrames = 0;
    // Decoded, where the decoder cannot tell its frames before decoding: DecodeFrames is then the "fact"
    // chunk's count, which holds only if at most PadFrames more frames follow it (a last block's
    // padding); -1 where DecodeFrames needs no such check.
    std::int64_t PadFrames = -1;

    std::uint64_t FrameBytes() const { return Channels * BytesPerSample(Coding); }
};

// Opens what delivers the samples that format says the file holds (a decoder for converted and coded
// samples) and completes format with what only that tells: a coded file's frames, checked against its
// "fact" count (a notice where the count is wrong), whether its data is cut short, or why its samples
// cannot be decoded.
SampleFormat OpenSamples(DataFile& file, WavFormat& format);

} // namespace pelarion
