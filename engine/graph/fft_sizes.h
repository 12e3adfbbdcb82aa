#pragma once

#include <array>
#include <cstddef>

namespace pelarion::graph {

// The spectrogram's FFT sizes offered to choose from (the window's list, pelarion-cli --fft-size), and the
// one used where none is chosen.
inline constexpr std::array<std::size_t, 8> kOfferedFftSizes{256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
inline constexpr std::size_t kDefaultFftSize = 2048;

} // namespace pelarion::graph
