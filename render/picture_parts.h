#pragma once

#include "graph_geometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>

// What both pictures draw alike: the blank picture, the title, the time axis, the lane names, the reason in
// place of graphs.
namespace pelarion::render::detail {

QString Utf8(const std::string& text);

// A white picture of the geometry's size, and a painter on it with the pictures' font.
QImage BlankPicture(const GraphGeometry& geometry);
QFont PictureFont(const GraphGeometry& geometry);
void SetUpPainter(QPainter& painter, const GraphGeometry& geometry);

// The view's title and what the picture shows, at the top left.
void DrawTitle(QPainter& painter, const GraphGeometry& geometry, const QString& what);

// Seconds below the last lane, with a tick per label; with grid, a line through every lane at each tick.
void DrawTimeAxis(QPainter& painter, const GraphGeometry& geometry, bool grid);

// "Channel n" and the unit of the level axis (if any), turned upright in the left margin beside each lane,
// where no graph or marker can cover it; just the number where a lane is too short for that.
void DrawLaneNames(QPainter& painter, const GraphGeometry& geometry, const QString& unit);
// Where lane c's name goes: a column at the picture's left edge, as high as the lane.
QRect LaneNameBox(const GraphGeometry& geometry, std::size_t c);

// The data's reason (or "No graph data") in the middle of a picture without lanes.
void DrawReason(QPainter& painter, const GraphGeometry& geometry);

} // namespace pelarion::render::detail
