#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelarion {

// Decimal digits of an integer, "-" in front when negative; no blank, sign or group separator.
std::string IntText(std::int64_t value);

// An integer inside a diagnostic line: " " or "-", the digits, one trailing blank (" 14 ", "-2 ").
std::string PrintIntText(std::int64_t value);

// Formats value with one of the report's patterns ("0.000 MB", "00:", "00", "0.00%", "0.000", "0.00"):
// a run of '0' with at most one '.', then a literal tail. "%" in the tail multiplies by 100 first.
// Rounds half away from zero on the value's 15-significant-digit decimal form, pads the integer part
// to the pattern's zeros, and never prints "-" for a result whose digits are all zero.
std::string FormatNumber(double value, std::string_view pattern, std::string_view decimalSeparator = ".");

// The characters of a tag as read from a file: bytes above 127 become the Latin-1 character of that
// byte and control bytes (below 0x20, and 0x7F) their Unicode control picture, both encoded as UTF-8,
// so each byte stays exactly one visible character.
std::string TagText(const std::uint8_t* bytes, std::size_t count);

// The notice for a "fact" chunk whose frame count falls short of the last block of the frames decoded:
// "The fact chunk says 44902 frames, the data holds 89804: all are counted".
std::string FactChunkNotice(std::int64_t factFrames, std::int64_t decodedFrames);

// A file's path as the report shows it: its control bytes as in TagText, every other byte as it is (a
// path is kept in the system's encoding, UTF-8 on this platform).
std::string PathText(std::string_view path);

} // namespace pelarion
