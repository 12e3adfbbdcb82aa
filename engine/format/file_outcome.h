#pragma once

#include <cstdint>
#include <string>

namespace pelarion {

// What is wrong with a file's form where its report still goes on: the report text shows it in its own
// way (or not at all), the rows give each its own status, so that damage is never taken for silence.
enum class FileDamage {
    None,
    Empty,     // no bytes at all
    NotWav,    // neither a RIFF/RIFX/RF64/BW64 tag nor the form "WAVE"
    HeaderCut, // the file ends inside the format fields or the data chunk's length
    NoData,    // no sample data found
    DataCut,   // the data chunk announces more frames than the file holds
};

// What became of the current file. Reset once when its analysis starts; the run reads it when the file
// is done, to count the file as failed at most once.
struct FileOutcome {
    // The file could not be opened; its report is complete after its name.
    std::string OpenError;
    // A read failed part-way; the figures count the samples read before it.
    std::string ReadError;
    // The samples are coded in a way nothing here decodes; no levels are given.
    std::string DecodeError;
    // The analysis itself failed (an unexpected error); the run goes on with the next file.
    std::string Failure;
    // Damage to the file's form; the report goes on as for any file.
    FileDamage Damage = FileDamage::None;
    // DataCut: the frames the data chunk announces (the figures count the frames that are there).
    std::int64_t AnnouncedFrames = 0;

    bool Failed() const {
        return !OpenError.empty() || !ReadError.empty() || !DecodeError.empty() || !Failure.empty();
    }
};

} // namespace pelarion
