#pragma once

#include <cstdint>
#include <vector>

namespace pelarion::test {

// File bytes in a coded format, written by libsndfile: format is a libsndfile format such as
// SF_FORMAT_WAV | SF_FORMAT_ULAW; samples are interleaved 16-bit values. Coders that offer it (MPEG) use
// a variable bit rate when asked. Empty when libsndfile refuses the combination.
std::vector<std::uint8_t> CodedWav(int format, int channels, int rate, const std::vector<std::int16_t>& samples,
                                   bool variableBitRate = false);

// frames frames of a sine of the given frequency per channel, at amplitude[c] of full scale.
std::vector<std::int16_t> Sine(int rate, int frames, double frequency, const std::vector<double>& amplitude);

} // namespace pelarion::test
