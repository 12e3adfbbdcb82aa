#include "figures/channel_figures.h"

namespace pelarion {

std::vector<ChannelFigures> FiguresOf(const ScanResult& scan, std::uint32_t sampleRate) {
    const double rate = sampleRate;
    const auto seconds = [&](std::int64_t frame) {
        return rate > 0 ? static_cast<double>(frame) / rate : 0.0;
    };
    std::vector<ChannelFigures> figures;
    figures.reserve(scan.Channels.size());
    for (const ChannelLevels& levels : scan.Channels) {
        figures.push_back({levels.MinValue / scan.FullScale, seconds(levels.MinFrame),
                           levels.MaxValue / scan.FullScale, seconds(levels.MaxFrame),
                           levels.Average / scan.FullScale, levels.Rms / scan.FullScale, levels.NonFinite});
    }
    return figures;
}

} // namespace pelarion
