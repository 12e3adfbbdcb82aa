#pragma once

#include "graph_data.h"
#include "graph_geometry.h"

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace pelarion::render {

// The frames of the data under pixel column x, [first, last): none where the column lies outside the
// data's range.
std::optional<std::pair<std::int64_t, std::int64_t>> FramesAtColumn(const GraphGeometry& geometry, int x);

// The spectrum bins pixel row y of a lane stands for, [first, last): the bins whose centre frequencies
// lie within the row, or the nearest one where the row is narrower than a bin.
std::pair<std::size_t, std::size_t> BinsAtRow(const GraphGeometry& geometry, std::size_t lane, int y);

// The envelope a pixel column shows for a lane: lowest and highest of the columns under it, RMS over them;
// none where no column under it has been filled.
std::optional<EnvelopeColumn> EnvelopeAt(const GraphGeometry& geometry, std::size_t lane, int x);

// The spectrum value (dBFS) a pixel shows: the highest of the slices and bins under it; none where no slice
// under it has been computed.
std::optional<float> SpectrumAt(const GraphGeometry& geometry, std::size_t lane, int x, int y);

// What lies under the pointer, for the window's readout.
struct PointReading {
    std::size_t Channel = 0; // from 0
    double Frame = 0.0;      // counted from 0, fractional within the frame
    double Seconds = 0.0;
    // Level picture: the level at the pointer's height, as a fraction of full scale and in dBFS (-inf at
    // 0), and the envelope of the pixel column (if it has one).
    double Level = 0.0;
    double LevelDb = 0.0;
    std::optional<EnvelopeColumn> Envelope;
    // Spectrogram: the frequency at the pointer's height, and the spectrum's value drawn there.
    double Hz = 0.0;
    std::optional<float> Db;
};

// None where the point lies outside every lane.
std::optional<PointReading> ReadLevels(const GraphGeometry& geometry, QPoint point);
std::optional<PointReading> ReadSpectrogram(const GraphGeometry& geometry, QPoint point);

} // namespace pelarion::render
