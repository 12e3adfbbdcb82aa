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

// A time axis from `from` to `to` seconds: its step, ticks and label style. Below a minute, seconds with
// as many decimals as the step needs ("12.5"); from a minute on, clock time ("4:30", "1:05:00", "0:59.5")
// with steps that are round on a clock (1, 2, 5, 10, 15, 30 seconds or minutes; 1, 2, 3, 6, 12 hours).
struct TimeAxis {
    double Step = 1.0;
    std::vector<double> Ticks;
    bool Clock = false; // labels as m:ss or h:mm:ss
    bool Hours = false; // the clock labels have an hours field
};

// The axis with labels at least least seconds apart.
TimeAxis TimeAxisBetween(double from, double to, double least);

// A tick's label on the axis, with the decimal separator given.
std::string TimeText(const TimeAxis& axis, double seconds, std::string_view decimalSeparator);

// The unit drawn at the axis's end: "s", "m:ss" or "h:mm:ss".
std::string TimeUnit(const TimeAxis& axis);

// A frequency as "500 Hz" or "2.5 kHz".
std::string HzText(double hz, std::string_view decimalSeparator);

} // namespace pelarion::render
