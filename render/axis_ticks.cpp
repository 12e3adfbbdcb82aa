#include "axis_ticks.h"

#include "report/report_format.h"

#include <algorithm>
#include <cmath>

namespace pelarion::render {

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
    int digits = 0;
    while (digits < 6 &&
           std::abs(step * std::pow(10.0, digits) - std::round(step * std::pow(10.0, digits))) > 1e-6) {
        ++digits;
    }
    std::string pattern = "0";
    if (digits > 0) {
        pattern += '.' + std::string(static_cast<std::size_t>(digits), '0');
    }
    return FormatNumber(value, pattern, decimalSeparator);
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
