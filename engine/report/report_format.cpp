#include "report/report_format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pelarion {

std::string IntText(std::int64_t value) {
    return std::to_string(value);
}

std::string PrintIntText(std::int64_t value) {
    // A diagnostic number carries a sign position: a blank for zero and above, "-" below.
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal + std::string&&".
    std::string text(value < 0 ? "" : " ");
    text += std::to_string(value);
    text += ' ';
    return text;
}

namespace {

struct Pattern {
    std::size_t IntegerZeros = 0;
    std::size_t DecimalZeros = 0;
    std::string_view Tail;
};

Pattern ParsePattern(std::string_view pattern) {
    Pattern parsed;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '0') {
            ++(afterPoint ? parsed.DecimalZeros : parsed.IntegerZeros);
        } else if (pattern[i] == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    parsed.Tail = pattern.substr(i);
    return parsed;
}

} // namespace

std::string FormatNumber(double value, std::string_view pattern, std::string_view decimalSeparator) {
    const Pattern p = ParsePattern(pattern);
    // Per cent: the value times 100, or, where that product would overflow (floating-point samples near
    // the largest double), the decimal point moved two places on.
    long shift = 0;
    if (p.Tail.find('%') != std::string_view::npos) {
        if (std::isfinite(value * 100.0) || !std::isfinite(value)) {
            value *= 100.0;
        } else {
            shift = 2;
        }
    }
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // Rounding works on the value's decimal form to 15 significant digits, as a reader sees the number:
    // 0.285 rounds to 0.29 although its binary value lies just below the half.
    std::string digits;
    long point = 0; // digits before the decimal point
    if (magnitude != 0.0) {
        char buffer[64];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        const std::size_t e = text.find('e');
        for (std::size_t i = 0; i < e; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                digits += text[i];
            }
        }
        long exponent = 0;
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
        point = exponent + 1 + shift;
    }
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    const std::size_t keep = static_cast<std::size_t>(point) + p.DecimalZeros;
    if (digits.size() < keep + 1) {
        digits.resize(keep + 1, '0');
    }
    // Half away from zero: the first dropped digit decides.
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t i = keep;
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }

    std::string integerPart = digits.substr(0, static_cast<std::size_t>(point));
    const std::string fraction = digits.substr(static_cast<std::size_t>(point));
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart.erase(0, firstNonZero == std::string::npos ? integerPart.size() : firstNonZero);
    if (integerPart.size() < p.IntegerZeros) {
        integerPart.insert(0, p.IntegerZeros - integerPart.size(), '0');
    }

    // A value that rounds to zero is written without a sign ("0.00%", never "-0.00%").
    const bool allZero = digits.find_first_not_of('0') == std::string::npos;
    std::string text;
    if (negative && !allZero) {
        text += '-';
    }
    text += integerPart;
    if (p.DecimalZeros > 0) {
        text += decimalSeparator;
        text += fraction;
    }
    text += p.Tail;
    return text;
}

namespace {

bool IsControl(std::uint8_t b) {
    return b < 0x20 || b == 0x7F;
}

// Control bytes would split the report's fields and lines (TAB, CR, LF) or cut a paste short (NUL): they
// show as their Unicode control pictures, U+2400 to U+241F and U+2421.
void AppendControlPicture(std::string& text, std::uint8_t b) {
    const unsigned picture = b == 0x7F ? 0x2421U : 0x2400U + b;
    text += static_cast<char>(0xE0 | (picture >> 12));
    text += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (picture & 0x3F));
}

} // namespace

std::string FactChunkNotice(std::int64_t factFrames, std::int64_t decodedFrames) {
    return "The fact chunk says " + IntText(factFrames) + " frames, the data holds " +
           IntText(decodedFrames) + ": all are counted";
}

std::string PathText(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<std::uint8_t>(c);
        if (IsControl(b)) {
            AppendControlPicture(text, b);
        } else {
            text += c;
        }
    }
    return text;
}

std::string TagText(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (IsControl(b)) {
            AppendControlPicture(text, b);
        } else if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

} // namespace pelarion
