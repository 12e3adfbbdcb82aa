#pragma once

#include <cstddef>
#include <cstdint>

namespace pelarion {

// Samples are read (or decoded) in blocks of about this size, by the scan and the graph pass alike: few
// system calls, and a block still sits in the processor's cache when it is counted right after its read.
inline constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// Progress within a file is reported after every this many sample bytes: often enough for a bar that
// moves, rarely enough to cost nothing.
inline constexpr std::uint64_t kReportBytes = std::uint64_t{16} << 20;

} // namespace pelarion
