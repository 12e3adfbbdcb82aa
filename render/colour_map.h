#pragma once

#include <QRgb>

namespace pelarion::render {

// The spectrogram's colours: from black (share 0, the floor) through purple, red and orange to pale
// yellow (share 1, the top). Brightness rises steadily with the share, so the picture reads in grey too.
QRgb SpectrumColour(double share);

} // namespace pelarion::render
