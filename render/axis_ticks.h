#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelarion::render {

// The smallest round step (1, 2 or 5 times a power of ten) of at least least.
double RoundStep(double least);

// The multiples of step from low to high, both included.
std::vector<double> TicksBetween(double low, double high, double step);

// The ticks of a logarithmic axis: 1, 2 and 5 times the powers of ten from low to high.
std::vector<double> LogTicksBetween(double low, double high);

// value with as many fraction digits as step needs (0.25 needs 2), and the decimal separator given.
std::string TickText(double value, double step, std::string_view decimalSeparator);

// A frequency as "500 Hz" or "2.5 kHz".
std::string HzText(double hz, std::string_view decimalSeparator);

} // namespace pelarion::render
