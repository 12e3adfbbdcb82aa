#pragma once

#include <sndfile.h>

#include <string>

namespace pelarion {

// libsndfile, loaded on first use rather than at the program's start: it brings seven codec libraries
// with it, whose loading took more than half of the report tool's start-up, and plain PCM (most files)
// never needs it. The functions the decoder calls, by the names libsndfile gives them.
struct SndfileLibrary {
    decltype(&::sf_open_virtual) sf_open_virtual;
    decltype(&::sf_strerror) sf_strerror;
    decltype(&::sf_error) sf_error;
    decltype(&::sf_seek) sf_seek;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_readf_short) sf_readf_short;
    decltype(&::sf_readf_int) sf_readf_int;
    decltype(&::sf_readf_float) sf_readf_float;
    decltype(&::sf_readf_double) sf_readf_double;
};

// The library, loaded once for the process (thread-safe); null, with the reason, when it cannot be.
const SndfileLibrary* Sndfile(std::string& why);

} // namespace pelarion
