// The Python module `pelarion`: the engine's per-file figures as dicts, with the fields of the report tool's
// TSV rows. The GIL is released while files are analysed; the analysing threads never touch Python.
#include "figure_rows.h"
#include "file_figures.h"
#include "folder_walk.h"
#include "ordered_analysis.h"
#include "pelarion_version.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace py = pybind11;

namespace {

// A path as the file system names it: str (encoded as os.fsencode does), bytes or os.PathLike.
std::string FsPath(const py::handle& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

py::object FsText(const std::string& path) {
    return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

// The errno whose message is reason, or 0: the engine keeps reasons as the system's text.
int ErrnoOf(const std::string& reason) {
    if (reason == "is a folder, not a file") {
        return EISDIR;
    }
    for (int code = 1; code < 256; ++code) {
        if (std::generic_category().message(code) == reason) {
            return code;
        }
    }
    return 0;
}

// OSError(errno, reason, path), which Python makes a FileNotFoundError and the like; without an errno,
// an OSError with the same attributes and errno None.
py::object OsError(const std::string& reason, const std::string& path) {
    const py::object osError = py::module_::import("builtins").attr("OSError");
    const int code = ErrnoOf(reason);
    if (code != 0) {
        return osError(code, reason, FsText(path));
    }
    return osError(py::none(), reason, FsText(path));
}

[[noreturn]] void RaiseOsError(const std::string& reason, const std::string& path) {
    const py::object error = OsError(reason, path);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

py::object Optional(bool known, std::int64_t value) {
    return known ? py::object(py::int_(value)) : py::object(py::none());
}

py::dict ToDict(const pelarion::FileFigures& f) {
    py::dict file;
    file["path"] = FsText(f.Path);
    file["channel_count"] = Optional(f.HeaderRead, f.ChannelCount);
    file["sample_rate"] = Optional(f.HeaderRead, f.SampleRate);
    file["bits"] = Optional(f.HeaderRead, f.Bits);
    file["frames"] = Optional(f.HeaderRead, f.Frames);
    file["status"] = pelarion::FileStatusText(f);
    py::list channels;
    if (pelarion::HasRowFigures(f)) {
        for (std::size_t c = 0; c < f.Channels.size(); ++c) {
            const pelarion::ChannelFigures& ch = f.Channels[c];
            py::dict line;
            line["channel"] = c + 1;
            // Per cent, the value the report rounds (see PercentText).
            line["min"] = ch.Min * 100.0;
            line["min_seconds"] = ch.MinSeconds;
            line["max"] = ch.Max * 100.0;
            line["max_seconds"] = ch.MaxSeconds;
            line["average"] = ch.Average * 100.0;
            line["rms"] = ch.Rms * 100.0;
            line["status"] = pelarion::ChannelStatusText(f, ch);
            channels.append(std::move(line));
        }
    }
    file["channels"] = std::move(channels);
    return file;
}

unsigned JobsOf(const std::optional<unsigned>& jobs) {
    if (jobs && *jobs == 0) {
        throw py::value_error("jobs must be at least 1");
    }
    return jobs ? *jobs : std::max(1U, std::thread::hardware_concurrency());
}

// Analyses the paths of a Python iterable on worker threads and yields the results in their order; the
// iterable is read on the calling thread, only as far as the window ahead of what was yielded.
class ManyFiles {
public:
    ManyFiles(const py::iterable& paths, unsigned jobs)
        : paths_(py::iter(paths)), analysis_(std::make_unique<pelarion::OrderedAnalysis>(
                                       pelarion::OrderedAnalysis::Options{jobs, std::size_t{32} * jobs})) {}

    pelarion::FileFigures Next() {
        if (!analysis_) {
            throw py::stop_iteration();
        }
        while (more_ && analysis_->HasRoom()) {
            if (paths_ == py::iterator::sentinel()) {
                more_ = false;
                break;
            }
            analysis_->Submit({FsPath(*paths_), {}});
            ++paths_;
        }
        std::optional<pelarion::OrderedResult> result;
        {
            const py::gil_scoped_release released;
            result = analysis_->Take();
        }
        if (!result) {
            analysis_.reset();
            throw py::stop_iteration();
        }
        return std::move(result->Figures);
    }

private:
    py::iterator paths_;
    bool more_ = true;
    std::unique_ptr<pelarion::OrderedAnalysis> analysis_;
};

// The WAV files below a folder in the report tool's order (pelarion-cli -r); a folder that cannot be read
// goes to onerror as an OSError, or is passed over.
class Walk {
public:
    Walk(std::string root, py::object onerror) : walk_(std::move(root)), onerror_(std::move(onerror)) {}

    py::object Next() {
        pelarion::WalkStep step;
        for (;;) {
            bool more = false;
            {
                const py::gil_scoped_release released;
                more = walk_.Next(step);
            }
            if (!more) {
                throw py::stop_iteration();
            }
            if (step.FolderError.empty()) {
                return FsText(step.Path);
            }
            if (!onerror_.is_none()) {
                onerror_(OsError(step.FolderError, step.Path));
            }
        }
    }

private:
    pelarion::FolderWalk walk_;
    py::object onerror_;
};

} // namespace

PYBIND11_MODULE(pelarion, m) {
    m.doc() = "Levels of WAV files: the figures of Pelarion's report as data.";
    m.attr("__version__") = PELARION_VERSION;
    m.attr("TSV_HEADER") = pelarion::TsvHeader();

    m.def(
        "analyze",
        [](const py::object& path) {
            const std::string name = FsPath(path);
            pelarion::FileFigures figures;
            {
                const py::gil_scoped_release released;
                figures = pelarion::FileAnalyzer().Analyze(name);
            }
            if (figures.State == pelarion::FileState::CannotOpen ||
                figures.State == pelarion::FileState::ReadError) {
                RaiseOsError(figures.Reason, figures.Path);
            }
            return ToDict(figures);
        },
        py::arg("path"),
        "Analyses one WAV file and returns its figures as a dict (the fields of pelarion-cli --format tsv,\n"
        "the channels as a list of dicts). Raises OSError when the file cannot be opened or read.");

    py::class_<ManyFiles>(m, "_ManyFiles")
        .def("__iter__", [](ManyFiles& self) -> ManyFiles& { return self; })
        .def("__next__", [](ManyFiles& self) { return ToDict(self.Next()); });
    m.def(
        "analyze_many",
        [](const py::iterable& paths, std::optional<unsigned> jobs) {
            return ManyFiles(paths, JobsOf(jobs));
        },
        py::arg("paths"), py::arg("jobs") = py::none(),
        "Analyses many files, `jobs` at once (default: the number of cores), and yields a dict for each in\n"
        "the order of `paths`, which may be any iterable. A file that cannot be read raises nothing here:\n"
        "its dict says why in 'status'.");

    m.def(
        "tsv_rows",
        [](const py::iterable& paths, std::optional<unsigned> jobs) {
            ManyFiles files(paths, JobsOf(jobs));
            std::string rows;
            try {
                for (;;) {
                    rows += pelarion::TsvRows(files.Next());
                }
            } catch (const py::stop_iteration&) {
            }
            return py::bytes(rows).attr("decode")("utf-8", "surrogateescape");
        },
        py::arg("paths"), py::arg("jobs") = py::none(),
        "The rows of pelarion-cli --format tsv for these files, in their order, without the header line.");

    py::class_<Walk>(m, "_Walk")
        .def("__iter__", [](Walk& self) -> Walk& { return self; })
        .def("__next__", &Walk::Next);
    m.def(
        "walk",
        [](const py::object& root, py::object onerror) { return Walk(FsPath(root), std::move(onerror)); },
        py::arg("root"), py::arg("onerror") = py::none(),
        "Yields the paths of the WAV files below root in the order of pelarion-cli -r. A folder that cannot\n"
        "be read is passed over; onerror, when given, is called with an OSError for it.");
}
