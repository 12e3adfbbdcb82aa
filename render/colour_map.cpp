#include "colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace pelarion::render {

namespace {

struct Stop {
    double At;
    int Red, Green, Blue;
};

// Evenly spaced stops of a black-to-yellow scale of rising lightness.
constexpr Stop kStops[] = {
    {0.000, 0, 0, 4},      {0.125, 31, 12, 72},   {0.250, 85, 15, 109},
    {0.375, 136, 34, 106}, {0.500, 186, 54, 85},  {0.625, 227, 89, 51},
    {0.750, 249, 140, 10}, {0.875, 249, 201, 50}, {1.000, 252, 255, 164},
};

std::array<QRgb, 256> MakeTable() {
    std::array<QRgb, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double share = static_cast<double>(i) / 255.0;
        std::size_t s = 1;
        while (s + 1 < std::size(kStops) && kStops[s].At < share) {
            ++s;
        }
        const Stop& a = kStops[s - 1];
        const Stop& b = kStops[s];
        const double t = (share - a.At) / (b.At - a.At);
        const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        table[i] = qRgb(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue));
    }
    return table;
}

} // namespace

QRgb SpectrumColour(double share) {
    static const std::array<QRgb, 256> table = MakeTable();
    const double clamped = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    return table[static_cast<std::size_t>(std::lround(clamped * 255.0))];
}

} // namespace pelarion::render
