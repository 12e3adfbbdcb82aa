#pragma once

namespace pelarion::graph {

// The size of each picture of a file's graphs where none is asked for: the pictures the window saves,
// those of pelarion-cli --graphs, and the default of the drawing functions.
inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kDefaultPictureHeight = 800;

} // namespace pelarion::graph
