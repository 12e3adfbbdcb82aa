#include "decode/sndfile_library.h"

#include <dlfcn.h>

namespace pelarion {

namespace {

struct Loaded {
    SndfileLibrary Functions{};
    std::string Why;
    bool Ready = false;
};

template <typename Function> bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

Loaded Load() {
    Loaded loaded;
    // The run-time name of the library the build linked against (libsndfile1's soname). Never closed.
    void* library = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        loaded.Why = reason != nullptr ? reason : "libsndfile.so.1 cannot be loaded";
        return loaded;
    }
    SndfileLibrary& f = loaded.Functions;
    loaded.Ready =
        Find(library, "sf_open_virtual", f.sf_open_virtual) && Find(library, "sf_strerror", f.sf_strerror) &&
        Find(library, "sf_error", f.sf_error) && Find(library, "sf_seek", f.sf_seek) &&
        Find(library, "sf_close", f.sf_close) && Find(library, "sf_readf_short", f.sf_readf_short) &&
        Find(library, "sf_readf_int", f.sf_readf_int) && Find(library, "sf_readf_float", f.sf_readf_float) &&
        Find(library, "sf_readf_double", f.sf_readf_double);
    if (!loaded.Ready) {
        loaded.Why = "libsndfile.so.1 lacks a function the decoder needs";
    }
    return loaded;
}

} // namespace

const SndfileLibrary* Sndfile(std::string& why) {
    static const Loaded loaded = Load();
    why = loaded.Why;
    return loaded.Ready ? &loaded.Functions : nullptr;
}

} // namespace pelarion
