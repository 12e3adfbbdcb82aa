#include "axis_ticks.h"

#include "report/report_format.h"

#include <algorithm>
#include <cmath>

namespace pelarion::render {

namespace {

// The fraction digits step needs (0.25 needs 2), at most 6.
int DecimalsOf(double step) {
    int digits = 0;
    while (digits < 6 &&
           std::abs(step * std::pow(10.0, digits) - std::round(step * std::pow(10.0, digits))) > 1e-6) {
        ++digits;
    }
    return digits;
}

} // namespace

double RoundStep(double least) {
    if (!(least > 0.0) || !std::isfinite(least)) {
        return 1.0;
    }
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // A hair of slack: 0.3 / 0.1 must give 3 steps of 0.1, not 2 of 0.2.
        if (m * power >= least * (1.0 - 1e-9)) {
            return m * power;
        }
    }
    return 10.0 * power;
}

std::vector<double> TicksBetween(double low, double high, double step) {
    std::vector<double> ticks;
    if (!(step > 0.0) || high < low) {
        return ticks;
    }
    const double first = std::ceil(low / step - 1e-9);
    for (double i = first; i * step <= high + step * 1e-9 && ticks.size() < 1000; i += 1.0) {
        const double tick = i * step;
        ticks.push_back(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    }
    return ticks;
}

std::vector<double> LogTicksBetween(double low, double high) {
    std::vector<double> ticks;
    if (!(low > 0.0) || high < low) {
        return ticks;
    }
    for (double power = std::pow(10.0, std::floor(std::log10(low))); power <= high; power *= 10.0) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double tick = m * power;
            if (tick >= low * (1.0 - 1e-9) && tick <= high * (1.0 + 1e-9)) {
                ticks.push_back(tick);
            }
        }
    }
    return ticks;
}

std::string TickText(double value, double step, std::string_view decimalSeparator) {
    const int digits = DecimalsOf(step);
    std::string pattern = "0";
    if (digits > 0) {
        pattern += '.' + std::string(static_cast<std::size_t>(digits), '0');
    }
    return FormatNumber(value, pattern, decimalSeparator);
}

TimeAxis TimeAxisBetween(double from, double to, double least) {
    TimeAxis axis;
    axis.Clock = to >= 60.0;
    axis.Hours = to >= 3600.0;
    axis.Step = RoundStep(least);
    if (axis.Clock && axis.Step >= 1.0) {
        // Steps that are round on a clock; beyond 12 hours, whole days and their round multiples.
        static constexpr double kClockSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
        axis.Step = 0.0;
        for (const double step : kClockSteps) {
            if (step >= least * (1.0 - 1e-9)) {
                axis.Step = step;
                break;
            }
        }
        if (axis.Step == 0.0) {
            axis.Step = 86400.0 * RoundStep(least / 86400.0);
        }
    }
    axis.Ticks = TicksBetween(from, to, axis.Step);
    return axis;
}

std::string TimeText(const TimeAxis& axis, double seconds, std::string_view decimalSeparator) {
    if (!axis.Clock) {
        return TickText(seconds, axis.Step, decimalSeparator);
    }
    // Counted in units of the last decimal shown, so that 59.9999 with whole steps reads 1:00.
    const int digits = DecimalsOf(axis.Step);
    long long scale = 1;
    for (int d = 0; d < digits; ++d) {
        scale *= 10;
    }
    const long long units = std::llround(std::abs(seconds) * static_cast<double>(scale));
    const long long whole = units / scale;
    const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string text = seconds < 0 && units > 0 ? "-" : "";
    if (axis.Hours) {
        text += std::to_string(whole / 3600) + ':' + two(whole / 60 % 60);
    } else {
        text += std::to_string(whole / 60);
    }
    text += ':' + two(whole % 60);
    if (digits > 0) {
        const std::string fraction = std::to_string(units % scale);
        text += std::string(decimalSeparator) +
                std::string(static_cast<std::size_t>(digits) - fraction.size(), '0') + fraction;
    }
    return text;
}

std::string TimeUnit(const TimeAxis& axis) {
    return !axis.Clock ? "s" : axis.Hours ? "h:mm:ss" : "m:ss";
}

std::string HzText(double hz, std::string_view decimalSeparator) {
    const bool kilo = hz >= 1000.0;
    const double value = kilo ? hz / 1000.0 : hz;
    // As few fraction digits as the value needs: "2 kHz", "2.5 kHz", "31.25 Hz".
    double step = 1.0;
    while (step > 0.001 && std::abs(value / step - std::round(value / step)) > 1e-6) {
        step /= 10.0;
    }
    return TickText(value, step, decimalSeparator) + (kilo ? " kHz" : " Hz");
}

} // namespace pelarion::render
