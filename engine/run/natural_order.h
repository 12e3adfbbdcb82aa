#pragma once

#include <string>
#include <string_view>

namespace pelarion {

// The file dialog's order of names, without Qt: letters without regard to case (Unicode simple case
// folding of each UTF-16 unit), runs of ASCII digits by their value ("take2" before "take10"). Names equal
// but for case or leading zeros are ordered by their UTF-16 units, then by their bytes, so that a listing
// never depends on the order the system returned it in.

// A name (UTF-8; a byte that is not part of a valid sequence counts as U+FFFD) as UTF-16 units.
std::u16string Utf16Name(std::string_view name);

// Negative, zero or positive as a sorts before, with or after b (UTF-16 units, as from Utf16Name).
int NaturalCompare(std::u16string_view a, std::u16string_view b);

// NaturalCompare of names already folded (FoldedName), so that a sort folds each name once; 0 where they are
// equal but for case or leading zeros, which the unfolded units then decide.
int NaturalCompareFolded(std::u16string_view a, std::u16string_view b);

// Every unit of name case-folded (FoldCase).
std::u16string FoldedName(std::u16string_view name);

// Whether name a sorts before name b (UTF-8 bytes).
bool NaturalLess(std::string_view a, std::string_view b);

// The simple case folding of one UTF-16 unit; surrogates stay as they are.
char16_t FoldCase(char16_t unit);

} // namespace pelarion
