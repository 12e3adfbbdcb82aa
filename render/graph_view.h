#pragma once

#include "graph/picture_size.h"

#include <QSize>

#include <cstdint>
#include <string>

namespace pelarion::render {

enum class LevelAxis {
    Percent, // -100 % at the bottom of a lane, 0 in the middle, 100 % at the top
    Dbfs,    // mirrored: 0 dBFS at the top and the bottom, the floor in the middle
};

enum class FrequencyAxis { Linear, Logarithmic };

// How the pictures show a file's graph data: the time range, the axes and the colour scale.
struct GraphView {
    // The frames shown, [BeginFrame, EndFrame) counted from 0; EndFrame < 0 means the data's whole range.
    // A range inside the data's shows its columns stretched until the data for it are recomputed.
    std::int64_t BeginFrame = 0;
    std::int64_t EndFrame = -1;
    LevelAxis Levels = LevelAxis::Percent;
    FrequencyAxis Frequencies = FrequencyAxis::Linear;
    // Lowest level the dBFS axis shows (in the middle of a lane).
    double LevelFloorDb = -60.0;
    // The colour scale of the spectrogram: darkest at the floor and below, brightest at the top and above.
    double SpectrumFloorDb = -120.0;
    double SpectrumTopDb = 0.0;
    // Drawn at the top left of both pictures (the file's name, say).
    std::string Title;
    // Between the integer and the fraction digits of every number drawn (UTF-8), as in the report.
    std::string DecimalSeparator = ".";
    // The loudness picture's target line, in LUFS (a delivery profile's target).
    double TargetLufs = -23.0;
    // Device pixels per pixel of the screen the picture is shown on: a picture drawn with its size in
    // device pixels keeps its text and margins as large as at a ratio of 1, and is sharp.
    double PixelRatio = 1.0;
};

// The size of each picture where none is asked for: the pictures a window saves, and the default of the
// drawing functions.
inline constexpr QSize kDefaultPictureSize{graph::kDefaultPictureWidth, graph::kDefaultPictureHeight};

} // namespace pelarion::render
