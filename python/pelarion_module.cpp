// The Python module `pelarion`: the engine's per-file figures as dicts, with the fields of the report tool's
// TSV rows. The GIL is released while files are analysed; the analysing threads never touch Python.
#include "figures/file_figures.h"
#include "io/file_error.h"
#include "pelarion_version.h"
#include "report/figure_rows.h"
#include "run/folder_walk.h"
#include "run/ordered_analysis.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pythread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace py = pybind11;

namespace {

// A path as the file system names it: str (encoded as os.fsencode does), bytes or os.PathLike.
std::string FsPath(const py::handle& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

py::object FsText(const std::string& path) {
    return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

// OSError(errno, reason, path), which Python makes a FileNotFoundError and the like; without an errno (a
// decoder's complaint), an OSError with the same attributes and errno None.
py::object OsError(const std::string& reason, const std::error_code& code, const std::string& path) {
    const py::object osError = py::module_::import("builtins").attr("OSError");
    const int value = pelarion::ErrnoOf(code);
    if (value != 0) {
        return osError(value, reason, FsText(path));
    }
    return osError(py::none(), reason, FsText(path));
}

[[noreturn]] void RaiseOsError(const std::string& reason, const std::error_code& code,
                               const std::string& path) {
    const py::object error = OsError(reason, code, path);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

py::object Optional(bool known, std::int64_t value) {
    return known ? py::object(py::int_(value)) : py::object(py::none());
}

py::object QualityObject(const pelarion::QualityValue& value) {
    return value.Integer ? py::object(py::int_(value.Count)) : py::object(py::float_(value.Real));
}

// What a call asks beyond the levels: the quality figures (qc=True) and a profile's verdict (profile=).
struct QualityRequest {
    std::optional<pelarion::QualityOptions> Options;
    std::optional<pelarion::QualityProfile> Profile;

    pelarion::RowOptions Rows() const { return {Options.has_value(), Profile ? &*Profile : nullptr}; }
};

QualityRequest RequestOf(bool qc, const std::optional<std::string>& profile) {
    QualityRequest request;
    if (profile) {
        request.Profile = pelarion::ProfileNamed(*profile);
        if (!request.Profile) {
            throw py::value_error("profile must be ebu-r128, atsc-a85, streaming or podcast");
        }
    }
    if (qc || profile) {
        request.Options = pelarion::QualityOptions{};
    }
    return request;
}

// The quality fields of the rows (qc=True): levels as floats (-inf for none, nan where there is no value),
// counts and bits as ints; with a profile, "verdict" ("pass", "fail") and "reasons" (a list of str).
void AddQuality(py::dict& file, py::list& channels, const pelarion::FileFigures& f,
                const pelarion::RowOptions& rows) {
    if (!rows.Quality) {
        return;
    }
    const pelarion::FileQuality* quality = f.Quality && pelarion::HasRowFigures(f) ? &*f.Quality : nullptr;
    for (const pelarion::QualityFileField& field : pelarion::kQualityFileFields) {
        file[field.Name] =
            quality != nullptr ? QualityObject(pelarion::ValueOf(field, *quality)) : py::none();
    }
    if (rows.Profile != nullptr) {
        const std::optional<pelarion::QualityVerdict> verdict = pelarion::VerdictOf(f, rows);
        file["verdict"] = verdict ? py::object(py::str(verdict->Pass ? "pass" : "fail")) : py::none();
        py::list reasons;
        if (verdict) {
            for (const pelarion::QualityFinding& finding : verdict->Findings) {
                reasons.append(finding.Reason);
            }
        }
        file["reasons"] = verdict ? py::object(reasons) : py::none();
    }
    for (std::size_t c = 0; c < py::len(channels); ++c) {
        py::dict line = channels[c].cast<py::dict>();
        const bool known = quality != nullptr && c < quality->Channels.size();
        for (const pelarion::QualityChannelField& field : pelarion::kQualityChannelFields) {
            line[field.Name] =
                known ? QualityObject(pelarion::ValueOf(field, quality->Channels[c])) : py::none();
        }
    }
}

py::dict ToDict(const pelarion::FileFigures& f, const pelarion::RowOptions& rows = {}) {
    py::dict file;
    file["path"] = FsText(f.Path);
    for (const pelarion::FormatField& field : pelarion::kFormatFields) {
        file[field.Name] = Optional(f.HeaderRead, f.*field.Member);
    }
    file["status"] = pelarion::FileStatusText(f);
    py::list channels;
    if (pelarion::HasRowFigures(f)) {
        for (std::size_t c = 0; c < f.Channels.size(); ++c) {
            const pelarion::ChannelFigures& ch = f.Channels[c];
            py::dict line;
            line["channel"] = c + 1;
            // Levels in per cent, the value the report rounds (see PercentText); times as they are.
            for (const pelarion::ChannelField& field : pelarion::kChannelFields) {
                line[field.Name] = field.Percent ? ch.*field.Member * 100.0 : ch.*field.Member;
            }
            line["status"] = pelarion::ChannelStatusText(f, ch);
            channels.append(std::move(line));
        }
    }
    AddQuality(file, channels, f, rows);
    file["channels"] = std::move(channels);
    return file;
}

// How often a wait for the engine looks for signals: Ctrl-C is to arrive within about a fifth of a second.
constexpr auto kSignalCheck = std::chrono::milliseconds(50);

// Python's main thread, the only one that runs signal handlers (set when the module is imported).
unsigned long mainThread = 0;

// A file smaller than this is analysed on the calling thread: even in the slowest coding (GSM 6.10, about
// 6 MB of file a second here) it takes less than a twentieth of a second, and a thread of its own would
// cost most of a small file's time (a thread started and joined takes about 60 us here, a call of analyze
// on a small file 15 us).
constexpr std::int64_t kInterruptibleBytes = std::int64_t{256} << 10;

bool WorthInterrupting(const std::string& path) {
    if (PyThread_get_thread_ident() != mainThread) {
        return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kInterruptibleBytes;
}

// Analyses one file with the GIL released. A large one on the main thread goes to a thread of its own
// while the calling thread looks for signals between waits: Python runs its signal handlers only on its
// main thread, with the GIL held. When a handler raises (KeyboardInterrupt), the analysis is cancelled
// and awaited (it stops at its next block) and the exception goes on.
pelarion::FileFigures AnalyzeInterruptibly(const std::string& path,
                                           const std::optional<pelarion::QualityOptions>& quality) {
    pelarion::AnalysisOptions options;
    options.Quality = quality;
    if (!WorthInterrupting(path)) {
        const py::gil_scoped_release released;
        return pelarion::FileAnalyzer(options).Analyze(path);
    }
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    pelarion::FileFigures figures;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            pelarion::FileAnalyzer analyzer(options);
            analyzer.Options().Cancel = &cancel;
            figures = analyzer.Analyze(path);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    for (;;) {
        {
            const py::gil_scoped_release released;
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, kSignalCheck, [&] { return done; })) {
                break;
            }
        }
        if (PyErr_CheckSignals() != 0) {
            cancel = true;
            {
                const py::gil_scoped_release released;
                worker.join();
            }
            throw py::error_already_set();
        }
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return figures;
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
    ManyFiles(const py::iterable& paths, unsigned jobs, QualityRequest quality = {})
        : paths_(py::iter(paths)), quality_(std::move(quality)),
          analysis_(std::make_unique<pelarion::OrderedAnalysis>(pelarion::OrderedAnalysis::Options{
              jobs, std::size_t{32} * jobs, ".", false, quality_.Options})) {}

    const QualityRequest& Quality() const { return quality_; }

    pelarion::FileFigures Next() {
        if (!analysis_) {
            throw py::stop_iteration();
        }
        while (more_ && analysis_->HasRoom()) {
            if (paths_ == py::iterator::sentinel()) {
                more_ = false;
                break;
            }
            analysis_->Submit({FsPath(*paths_), {}, {}});
            ++paths_;
        }
        // Each result as soon as it is ready, looking for signals (Ctrl-C) in between.
        for (;;) {
            std::optional<pelarion::OrderedResult> result;
            {
                const py::gil_scoped_release released;
                result = analysis_->Take(kSignalCheck);
            }
            if (result) {
                return std::move(result->Figures);
            }
            if (analysis_->InFlight() == 0) {
                analysis_.reset();
                throw py::stop_iteration();
            }
            if (PyErr_CheckSignals() != 0) {
                // The files under way are cancelled as the analysis goes; the iteration is over.
                {
                    const py::gil_scoped_release released;
                    analysis_.reset();
                }
                throw py::error_already_set();
            }
        }
    }

private:
    py::iterator paths_;
    QualityRequest quality_;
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
                onerror_(OsError(step.FolderError, step.FolderCode, step.Path));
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
    mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

    m.def(
        "analyze",
        [](const py::object& path, bool qc, const std::optional<std::string>& profile) {
            const QualityRequest quality = RequestOf(qc, profile);
            const pelarion::FileFigures figures = AnalyzeInterruptibly(FsPath(path), quality.Options);
            if (figures.State == pelarion::FileState::CannotOpen ||
                figures.State == pelarion::FileState::ReadError) {
                RaiseOsError(figures.Reason, figures.Code, figures.Path);
            }
            return ToDict(figures, quality.Rows());
        },
        py::arg("path"), py::kw_only(), py::arg("qc") = false, py::arg("profile") = py::none(),
        "Analyses one WAV file and returns its figures as a dict (the fields of pelarion-cli --format tsv,\n"
        "the channels as a list of dicts). Raises OSError when the file cannot be opened or read.\n"
        "qc=True adds the quality figures (those of pelarion-cli --qc); profile='ebu-r128', 'atsc-a85',\n"
        "'streaming' or 'podcast' adds them and the profile's 'verdict' and 'reasons'.");

    py::class_<ManyFiles>(m, "_ManyFiles")
        .def("__iter__", [](ManyFiles& self) -> ManyFiles& { return self; })
        .def("__next__", [](ManyFiles& self) { return ToDict(self.Next(), self.Quality().Rows()); });
    m.def(
        "analyze_many",
        [](const py::iterable& paths, std::optional<unsigned> jobs, bool qc,
           const std::optional<std::string>& profile) {
            return ManyFiles(paths, JobsOf(jobs), RequestOf(qc, profile));
        },
        py::arg("paths"), py::arg("jobs") = py::none(), py::kw_only(), py::arg("qc") = false,
        py::arg("profile") = py::none(),
        "Analyses many files, `jobs` at once (default: the number of cores), and yields a dict for each in\n"
        "the order of `paths`, which may be any iterable. A file that cannot be read raises nothing here:\n"
        "its dict says why in 'status'. qc and profile as for analyze.");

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
