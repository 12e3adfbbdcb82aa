// pelarion-cli: the analysis report of the given WAV files on standard output, exactly as the main
// window shows it (CR LF line ends), or the same figures as rows (TSV, JSON lines); diagnostic lines go to
// standard error. Files are analysed on several threads and written strictly in their order.
#include "cli_options.h"
#include "report/figure_rows.h"
#ifdef PELARION_CLI_GRAPHS
#include "graph_library.h"
#endif
#include "io/platform.h"
#include "pelarion_version.h"
#include "progress_line.h"
#include "report/report_text.h"
#include "run/ordered_analysis.h"
#include "step_source.h"
#include "usage_text.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using pelarion::cli::CliOptions;
using pelarion::cli::OutputFormat;

// The text of --help, made from cli/usage.txt, which the man page is made from too.
constexpr std::string_view kUsage = kUsageText;

// The exit status of a run whose standard output could not be written.
constexpr int kOutputFailed = 3;
// The exit status of a run where a file fails its profile, and none could not be analysed (which says 1).
constexpr int kProfileFailed = 4;

// Standard error carries the tool's messages; when it cannot be written there is nobody left to tell.
void Write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Standard output failed (a full disk, a closed pipe where SIGPIPE is ignored): the run stops at once.
// Thrown by the writes below and caught in Run and main; the owners of the threads then give up their
// work as they go (the analyses under way are cancelled, pictures not begun are dropped).
struct OutputFailed {
    int Code;
};

[[noreturn]] void ThrowOutputFailed() {
    throw OutputFailed{errno != 0 ? errno : EIO};
}

void WriteOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        ThrowOutputFailed();
    }
}

void FlushOut() {
    if (std::fflush(stdout) != 0) {
        ThrowOutputFailed();
    }
}

int ReportOutputFailed(const OutputFailed& failure) {
    Write(stderr,
          std::string("pelarion-cli: cannot write the output: ") + std::strerror(failure.Code) + "\n");
    return kOutputFailed;
}

// A file's length for the progress line's MB/s (0 when it is gone); asked only while the line is shown.
std::uint64_t FileLength(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Counts the files of the run on a thread of its own, for the progress line's total; it walks the same
// folders as the run, holding no list.
class FileCounter {
public:
    FileCounter(const std::vector<std::string>& paths, bool recursive)
        : thread_([this, paths, recursive] {
              pelarion::cli::StepSource source(paths, recursive);
              pelarion::WalkStep step;
              while (!stop_ && source.Next(step)) {
                  if (step.FolderError.empty()) {
                      ++files_;
                  }
              }
              complete_ = !stop_;
          }) {}
    ~FileCounter() {
        stop_ = true;
        thread_.join();
    }
    FileCounter(const FileCounter&) = delete;
    FileCounter& operator=(const FileCounter&) = delete;

    std::uint64_t Files() const { return files_; }
    bool Complete() const { return complete_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> files_{0};
    std::atomic<bool> complete_{false};
    std::thread thread_;
};

int Run(const CliOptions& options, const std::string& decimalSeparator) {
    const unsigned jobs = options.Jobs > 0 ? options.Jobs : pelarion::cli::CoreCount();
    // Results may wait for an earlier, longer file; 128 per thread keep every thread busy, and each is only
    // a few hundred bytes of text. The writing thread is woken when half of them are done (or when it has
    // waited 10 ms for the next): on a run over many small files, each wake-up costs about as much as a
    // file, and a window of 32 per thread made -j 2 take 5 % longer.
    std::optional<pelarion::QualityOptions> quality;
    if (options.Quality) {
        quality = pelarion::QualityOptions{};
        quality->SilenceDbfs = options.SilenceDbfs;
    }
    const pelarion::RowOptions rowOptions{options.Quality, options.Profile ? &*options.Profile : nullptr};
    // Each file's text is made by the thread that analysed it; only the report's lines of zeros for a file
    // whose header was never read wait for the file before it (ReportSequence).
    const auto textOf = [format = options.Format, &rowOptions,
                         &decimalSeparator](const pelarion::FileFigures& figures) {
        switch (format) {
        case OutputFormat::Report:
            return pelarion::ReportText(figures, 0, decimalSeparator);
        case OutputFormat::Tsv:
            return pelarion::TsvRows(figures, rowOptions);
        case OutputFormat::Jsonl:
            return pelarion::JsonLine(figures, rowOptions);
        case OutputFormat::Qc:
            return pelarion::QualityLine(figures, rowOptions.Profile, decimalSeparator);
        }
        return std::string();
    };
    pelarion::OrderedAnalysis analysis({jobs, std::size_t{128} * jobs, decimalSeparator,
                                        options.Format == OutputFormat::Report, quality, textOf});
    pelarion::cli::StepSource source(options.Paths, options.Recursive);
    // The report text of the files in their order, as one run over them all shows it.
    pelarion::ReportSequence reports(decimalSeparator);

    const pelarion::Platform& clock = pelarion::Platform::Default();
    std::unique_ptr<FileCounter> counter;
    std::unique_ptr<pelarion::cli::ProgressLine> progress;
    const bool outputOnTerminal = ::isatty(STDOUT_FILENO) == 1;
    if (options.Progress && ::isatty(STDERR_FILENO) == 1) {
        counter = std::make_unique<FileCounter>(options.Paths, options.Recursive);
        progress = std::make_unique<pelarion::cli::ProgressLine>(
            [](std::string_view text) {
                Write(stderr, text);
                std::fflush(stderr);
            },
            clock.ClockSeconds());
    }
    const auto clearProgress = [&] {
        if (progress) {
            progress->Clear();
        }
    };

#ifdef PELARION_CLI_GRAPHS
    std::unique_ptr<pelarion::cli::GraphDrawing> graphs;
    if (!options.GraphFolder.empty()) {
        std::string cannotLoad;
        const auto library = pelarion::cli::GraphLibrary::Load(cannotLoad);
        if (!library) {
            Write(stderr, "pelarion-cli: cannot load the drawing of --graphs: " + cannotLoad + "\n");
            return 1;
        }
        graphs = library.Open(pelarion::cli::GraphFiles::Settings{
            options.GraphFolder, options.GraphWidth, options.GraphHeight,
            pelarion::cli::DrawingThreads(jobs, options.GraphWidth, options.GraphHeight), decimalSeparator,
            // From the drawing threads: the progress line is left to the main thread, only erased here.
            [erase = progress != nullptr](std::string_view text) {
                Write(stderr, (erase ? "\r\x1b[K" : "") + std::string(text) + "\n");
            },
            // Drawing shares the run's threads: -j N keeps at most N threads busy, analysing and drawing.
            &analysis.Budget(), options.FftSize, options.LogFrequency, options.Dbfs,
            // The loudness picture's target line: the profile's, else ebu-r128's.
            options.Profile ? std::optional(options.Profile->TargetLufs) : std::nullopt});
        if (std::string why; !graphs->Ready(why)) {
            Write(stderr, "pelarion-cli: cannot make folder " + options.GraphFolder + ": " + why + "\n");
            return 1;
        }
    }
#endif

    bool failed = false;
    bool judgedFailing = false;
    try {
        if (options.Format == OutputFormat::Tsv) {
            WriteOut(pelarion::TsvHeader(rowOptions));
        } else if (options.Format == OutputFormat::Qc) {
            WriteOut(pelarion::QualityLinesHeader());
        }
        pelarion::WalkStep step;
        bool more = true;
        for (;;) {
            while (more && analysis.HasRoom()) {
                more = source.Next(step);
                if (more) {
                    analysis.Submit(std::move(step));
                }
            }
            // Output goes out when the next result is not ready yet, not only when a buffer fills.
            auto result = analysis.Take(std::chrono::milliseconds(0));
            if (!result && analysis.InFlight() > 0) {
                FlushOut();
                result =
                    analysis.Take(progress ? std::optional(std::chrono::milliseconds(100)) : std::nullopt);
            }
            if (progress) {
                progress->SetTotal(counter->Files(), counter->Complete());
            }
            if (!result) {
                if (analysis.InFlight() == 0) {
                    break;
                }
                if (progress) {
                    progress->Tick(clock.ClockSeconds());
                }
                continue;
            }
            if (!result->Step.FolderError.empty()) {
                clearProgress();
                Write(stderr, "pelarion-cli: cannot read folder " + result->Step.Path + ": " +
                                  result->Step.FolderError + "\n");
                failed = true;
                continue;
            }
            const pelarion::FileFigures& figures = result->Figures;
            if (!figures.Diagnostics.empty()) {
                clearProgress();
                // Named, because a run over many files of one kind repeats the same notice for each.
                for (const std::string& line : figures.Diagnostics) {
                    Write(stderr, figures.Path + ": " + line + "\n");
                }
            }
            if (outputOnTerminal) {
                clearProgress();
            }
            WriteOut(options.Format == OutputFormat::Report ? reports.Next(figures, std::move(result->Text))
                                                            : result->Text);
            failed = failed || figures.Failed();
            if (const auto verdict = pelarion::VerdictOf(figures, rowOptions); verdict && !verdict->Pass) {
                judgedFailing = true;
            }
#ifdef PELARION_CLI_GRAPHS
            // Every file, so that one the report could not open or decode gets its line there too.
            if (graphs) {
                graphs->Add(figures.Path);
            }
#endif
            if (progress) {
                progress->FileDone(FileLength(figures.Path));
                progress->Tick(clock.ClockSeconds());
            }
        }
#ifdef PELARION_CLI_GRAPHS
        if (graphs && !graphs->Finish()) {
            failed = true;
        }
#endif
        clearProgress();
        FlushOut();
    } catch (const OutputFailed& failure) {
        clearProgress();
        return ReportOutputFailed(failure);
    }
    return failed ? 1 : judgedFailing ? kProfileFailed : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "");
    const char* point = std::localeconv()->decimal_point;
    const std::string decimalSeparator = point != nullptr && *point != '\0' ? point : ".";

    const CliOptions options = pelarion::cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    try {
        switch (options.What) {
        case CliOptions::Action::Help:
            WriteOut(kUsage);
            FlushOut();
            return 0;
        case CliOptions::Action::Version:
            WriteOut("pelarion-cli " PELARION_VERSION "\n");
            FlushOut();
            return 0;
        case CliOptions::Action::UsageError:
            Write(stderr, "pelarion-cli: " + options.Error + "\n");
            Write(stderr, kUsage);
            return 2;
        case CliOptions::Action::Run:
            break;
        }
    } catch (const OutputFailed& failure) {
        return ReportOutputFailed(failure);
    }
#ifndef PELARION_CLI_GRAPHS
    if (!options.GraphFolder.empty()) {
        Write(stderr, "pelarion-cli: this build draws no graphs (it was built without the Qt GUI library)\n");
        return 2;
    }
#endif
    // Full buffers: a run over many small files writes a few hundred bytes at a time.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return Run(options, decimalSeparator);
}
