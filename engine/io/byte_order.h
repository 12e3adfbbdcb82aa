#pragma once

#include <cstdint>

namespace pelarion {

// The byte order of a file's numbers: RIFF files are little-endian, RIFX files the same layout
// big-endian. Fields are decoded byte by byte, never by casting a struct over file bytes.
enum class ByteOrder { Little, Big };

inline std::uint16_t U16(const std::uint8_t* p, ByteOrder order = ByteOrder::Little) {
    return order == ByteOrder::Little ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                                      : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t U32(const std::uint8_t* p, ByteOrder order = ByteOrder::Little) {
    if (order == ByteOrder::Big) {
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
    }
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint64_t U64(const std::uint8_t* p, ByteOrder order = ByteOrder::Little) {
    return order == ByteOrder::Little
               ? static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32
               : static_cast<std::uint64_t>(U32(p, order)) << 32 |
                     static_cast<std::uint64_t>(U32(p + 4, order));
}

} // namespace pelarion
