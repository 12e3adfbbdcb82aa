#include "loudness_data.h"

#include "format/wav_format.h"
#include "io/data_file.h"
#include "io/file_error.h"
#include "qc/quality_pass.h"
#include "qc/quality_profile.h"

#include <exception>
#include <optional>
#include <utility>

namespace pelarion {

namespace {

LoudnessData Failed(GraphStatus status, std::string reason) {
    LoudnessData data;
    data.Status = status;
    data.Reason = std::move(reason);
    return data;
}

LoudnessData Measure(const std::string& path, const std::atomic<bool>* cancel) {
    DataFile file;
    std::error_code error;
    if (!file.Open(path, error)) {
        return Failed(GraphStatus::ReadFailed, "Cannot open the file: " + ErrorText(error));
    }
    if (file.Length() == 0) {
        return Failed(GraphStatus::NoSamples, "No samples");
    }
    const WavFormat format = ReadWavFormat(file);
    if (format.Samples == SampleKind::Undecodable) {
        return Failed(GraphStatus::NotDecoded, "The samples cannot be decoded: " + format.UndecodableReason);
    }
    if (!format.DataFound || format.Samples == SampleKind::None || format.Channels <= 0) {
        return Failed(GraphStatus::NoSamples, "No samples");
    }
    QualityOptions options;
    options.KeepCurve = true;
    options.LoudnessOnly = true;
    QualityRun run;
    run.Cancel = cancel;
    FileQuality quality = MeasureQuality(file, format, options, run);
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        return Failed(GraphStatus::Cancelled, "Cancelled");
    }
    if (!quality.Measured) {
        return Failed(GraphStatus::ReadFailed, "The loudness could not be measured");
    }
    LoudnessData data;
    data.Status = GraphStatus::Done;
    data.Curve = std::move(quality.Curve);
    data.IntegratedLufs = quality.IntegratedLufs;
    return data;
}

} // namespace

double LoudnessTarget(std::string_view profile) {
    const std::optional<QualityProfile> known = ProfileNamed(profile.empty() ? "ebu-r128" : profile);
    return known ? known->TargetLufs : -23.0;
}

LoudnessData ComputeLoudness(const std::string& path, const std::atomic<bool>* cancel) {
    try {
        return Measure(path, cancel);
    } catch (const std::exception& failure) {
        return Failed(GraphStatus::Failed, std::string("The loudness failed: ") + failure.what());
    }
}

} // namespace pelarion
