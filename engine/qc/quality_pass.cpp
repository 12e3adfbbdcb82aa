// Placeholder until the pass is written: it keeps the build whole and measures nothing.
#include "qc/quality_pass.h"

namespace pelarion {

FileQuality MeasureQuality(DataFile&, const WavFormat&, const QualityOptions&, const QualityRun&) {
    return {};
}

} // namespace pelarion
