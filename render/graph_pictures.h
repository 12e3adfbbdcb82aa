#pragma once

#include "graph_data.h"
#include "graph_view.h"
#include "loudness_data.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace pelarion::render {

// The pictures of one file's graph data, drawn offscreen into a QImage of the given size (a
// QGuiApplication must exist, on any platform plugin, "offscreen" included). Lanes, margins and time axis
// are laid out by GraphGeometry, alike in both pictures.

// Per channel: the peak envelope (lowest to highest sample per pixel column), the RMS inside it, the level
// axis of the view, the time axis (seconds, clock time from a minute on), and the report's minimum and
// maximum marked where and when the report has them (GraphData::Levels), with their values; runs of clipped
// samples (ChannelGraph::ClippedRuns) as red bands along the lane's edges. Text grows with the picture.
QImage DrawLevels(const GraphData& data, const GraphView& view = {}, QSize size = kDefaultPictureSize);

// Per channel: the spectrum's dBFS as colour (scale on the right), frequency axis in Hz (linear or
// logarithmic), time axis lined up with the level picture's.
QImage DrawSpectrogram(const GraphData& data, const GraphView& view = {}, QSize size = kDefaultPictureSize);

// One lane: the momentary and short-term loudness over time in LUFS (data give the time axis, lined up
// with the other two pictures'), the integrated loudness and the view's target as labelled lines across it;
// in place of curves, the loudness's reason (or "No loudness").
QImage DrawLoudness(const GraphData& data, const LoudnessData& loudness, const GraphView& view = {},
                    QSize size = kDefaultPictureSize);

// Writes image as a PNG file at path, whole or not at all (a failed write leaves an older file as it was).
// On failure returns false and puts the reason into error.
bool SavePng(const QImage& image, const QString& path, QString& error);

} // namespace pelarion::render
