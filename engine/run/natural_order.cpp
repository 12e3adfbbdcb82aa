#include "run/natural_order.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pelarion {

namespace {

struct FoldRun {
    std::uint16_t First;
    std::uint16_t Last;
    std::int32_t Offset;
    std::uint16_t Stride;
};

constexpr FoldRun kFoldRuns[] = {
#include "run/case_fold_table.inc"
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Compares the digit runs a and b by value: without leading zeros (one digit stays), the longer run is
// the larger number, and runs of one length compare digit by digit.
int CompareNumbers(std::u16string_view a, std::u16string_view b) {
    while (a.size() > 1 && a.front() == u'0') {
        a.remove_prefix(1);
    }
    while (b.size() > 1 && b.front() == u'0') {
        b.remove_prefix(1);
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

std::size_t DigitRunEnd(std::u16string_view s, std::size_t i) {
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
    }
    return i;
}

void AppendUtf16(std::u16string& out, std::uint32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

} // namespace

char16_t FoldCase(char16_t unit) {
    if (unit < 0x80) { // ASCII folds A-Z alone
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
    }
    const auto it = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), unit,
                                     [](char16_t u, const FoldRun& run) { return u < run.First; });
    if (it == std::begin(kFoldRuns)) {
        return unit;
    }
    const FoldRun& run = *std::prev(it);
    if (unit > run.Last || (unit - run.First) % run.Stride != 0) {
        return unit;
    }
    return static_cast<char16_t>(unit + run.Offset);
}

std::u16string Utf16Name(std::string_view name) {
    std::u16string out;
    out.reserve(name.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(name[i]); };
    for (std::size_t i = 0; i < name.size();) {
        const std::uint8_t lead = byte(i);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1FU;
            least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0FU;
            least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07U;
            least = 0x10000;
        }
        bool valid = length > 0 && i + length <= name.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = code << 6 | (byte(i + k) & 0x3FU);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8 either.
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
        if (valid) {
            AppendUtf16(out, code);
            i += length;
        } else {
            out += u'\uFFFD';
            ++i;
        }
    }
    return out;
}

namespace {

// The natural order of a and b by the units fold gives; 0 where they are equal but for leading zeros.
template <typename Fold> int CompareFoldedBy(std::u16string_view a, std::u16string_view b, Fold fold) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t ei = DigitRunEnd(a, i);
            const std::size_t ej = DigitRunEnd(b, j);
            if (const int byValue = CompareNumbers(a.substr(i, ei - i), b.substr(j, ej - j)); byValue != 0) {
                return byValue;
            }
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = fold(a[i]);
        const char16_t cb = fold(b[j]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}

} // namespace

int NaturalCompare(std::u16string_view a, std::u16string_view b) {
    if (const int order = CompareFoldedBy(a, b, FoldCase); order != 0) {
        return order;
    }
    // Equal but for case or leading zeros: the units decide.
    return a.compare(b);
}

int NaturalCompareFolded(std::u16string_view a, std::u16string_view b) {
    return CompareFoldedBy(a, b, [](char16_t unit) { return unit; });
}

std::u16string FoldedName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& unit : folded) {
        unit = FoldCase(unit);
    }
    return folded;
}

bool NaturalLess(std::string_view a, std::string_view b) {
    const int order = NaturalCompare(Utf16Name(a), Utf16Name(b));
    return order != 0 ? order < 0 : a < b;
}

} // namespace pelarion
