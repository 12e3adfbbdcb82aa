#pragma once

#include <string>

namespace pelarion {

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

    bool Failed() const {
        return !OpenError.empty() || !ReadError.empty() || !DecodeError.empty() || !Failure.empty();
    }
};

} // namespace pelarion
