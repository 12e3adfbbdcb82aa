#include "run/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pelarion {
namespace {

struct OrderRow {
    const char* name;
    std::string before;
    std::string after;
};

// Each row: before sorts strictly before after, and not the other way round.
const OrderRow kOrderRows[] = {
    {"digits_by_value", "take2.wav", "take10.wav"},
    {"longer_number_is_larger", "a99", "a100"},
    {"same_value_leading_zeros_tie_by_units", "a007", "a7"}, // '0' < '7'
    {"leading_zeros_do_not_count_for_value", "a007b", "a8b"},
    {"case_does_not_count", "apple.wav", "Banana.wav"},
    {"case_only_difference_ties_by_units", "ABC", "abc"},
    {"prefix_first", "take", "take1"},
    {"digit_before_letter", "1a", "a"},
    {"number_runs_one_by_one", "v1.2.10", "v1.10.2"},
    {"zero_number", "x0", "x00a"},
    {"huge_numbers_beyond_64_bit", "n99999999999999999999", "n100000000000000000000"},
    {"umlaut_folded",
     "\xC3\xA4"
     "b",
     "\xC3\x84"
     "c"}, // "äb" < "Äc": the fold makes ä and Ä equal
    {"greek_sigma_forms_equal",
     "\xCF\x82"
     "1",
     "\xCE\xA3"
     "2"}, // ς folds to σ as Σ does
    {"latin_before_greek", "z", "\xCE\xB1"},
    {"utf16_units_not_code_points", "\xF0\x9F\x8E\xB5", "\xEF\xBD\x81"}, // surrogate 0xD83C < U+FF41
    {"invalid_byte_counts_as_replacement", "a\x80", "a\xEF\xBF\xBE"},    // U+FFFD < U+FFFE
    {"invalid_bytes_differ_by_bytes", "a\x80", "a\x81"},
};

TEST(NaturalOrder, OrderTable) {
    for (const OrderRow& row : kOrderRows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(NaturalLess(row.before, row.after));
        EXPECT_FALSE(NaturalLess(row.after, row.before));
        EXPECT_FALSE(NaturalLess(row.before, row.before));
    }
}

TEST(NaturalOrder, FoldedOrderBeforeUnitsWhenDifferentBeyondCase) {
    // "b" < "C" by folding although 'C' < 'b' by units; "Take10" after "take9" by value.
    std::vector<std::string> names = {"C.wav", "b.wav", "Take10.wav", "take9.wav", "a.wav", "A.wav"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names,
              (std::vector<std::string>{"A.wav", "a.wav", "b.wav", "C.wav", "take9.wav", "Take10.wav"}));
}

TEST(NaturalOrder, Utf16NameTable) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } rows[] = {
        {"ascii", "ab", u"ab"},
        {"two_bytes", "\xC3\xA9", u"\u00E9"},
        {"three_bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four_bytes_surrogate_pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"lone_continuation", "\x80", u"\uFFFD"},
        {"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"truncated_sequence", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"beyond_10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf16Name(row.utf8), row.utf16);
    }
}

TEST(NaturalOrder, FoldCaseTable) {
    const struct {
        char16_t unit;
        char16_t folded;
    } rows[] = {
        {u'A', u'a'},           {u'Z', u'z'},
        {u'a', u'a'},           {u'@', u'@'},
        {u'\u00C4', u'\u00E4'}, {u'\u00D7', u'\u00D7'}, // the multiplication sign sits among capitals
        {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'}, // Latin Extended-A alternates capital, small
        {u'\u03A3', u'\u03C3'}, {u'\u03C2', u'\u03C3'},
        {u'\u00B5', u'\u03BC'}, {u'\u017F', u's'},
        {u'\u0130', u'\u0130'}, // capital I with dot: full folding only, left as it is
        {u'\u1E9E', u'\u00DF'}, {u'\u0410', u'\u0430'},
        {u'\uFF21', u'\uFF41'}, {char16_t{0xD801}, char16_t{0xD801}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.unit));
        EXPECT_EQ(FoldCase(row.unit), row.folded);
    }
}

} // namespace
} // namespace pelarion
