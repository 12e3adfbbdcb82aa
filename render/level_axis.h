#pragma once

#include "graph_geometry.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <vector>

// The level picture's axis beside each lane: where its ticks and labels go.
namespace pelarion::render {

// A tick of a lane's level axis: a fraction of full scale, and its label.
struct LevelTick {
    double Level = 0.0;
    QString Label;
};

// The ticks of lane's level axis at round steps, about two labels' heights apart.
std::vector<LevelTick> LevelTicks(const GraphGeometry& geometry, std::size_t lane);

// A label drawn, and the box its text fills in the left margin.
struct AxisLabel {
    double Level = 0.0;
    QString Text;
    QRect Box;
};

// The labels of lane's level axis: right-aligned before the tick marks, centred on their tick but kept within
// the lane's height (so that neighbouring lanes' labels never meet), and left out where one would touch
// another (the edges and the middle are placed first).
std::vector<AxisLabel> LevelAxisLabels(const GraphGeometry& geometry, std::size_t lane);

} // namespace pelarion::render
