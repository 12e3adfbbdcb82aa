#pragma once

#include "decode/sample_format.h"
#include "format/file_outcome.h"
#include "io/data_file.h"
#include "io/platform.h"
#include "report/result_view.h"
#include "scan/sample_buffer.h"
#include "scan/sample_counter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace pelarion {

// The program-wide state, one instance for the life of the program. It is never reset as a whole:
// each value keeps its last setting until an analysis step overwrites it.
struct AnalysisState {
    std::string CrLf = "\r\n";
    // Folder of the executable, without a trailing separator except at a root.
    std::string AppFolder;
    // The result text, UTF-8; emptied when a run starts, only appended during a run.
    std::string ResultText;
    // Counts the runs: it goes up each time ResultText is emptied for a new run.
    std::uint64_t ResultRun = 0;

    // Full paths of the chosen files, and the index of the last one.
    std::vector<std::string> SelectedFiles;
    std::int32_t LastFileIndex = 0;
    // True from the main window's load until the first run starts.
    bool FirstOpen = false;

    // Format of the current file, set by AnalyzeHeader.
    std::int16_t Channels = 0;
    std::int16_t BitsPerSample = 0;
    std::int32_t SampleRate = 0;
    // 64-bit: an 8-bit file of more than 2 GiB has more frames than a 32-bit count holds.
    std::int64_t FrameCount = 0;
    // The same three fields as the file stores them, unsigned, set with those above: the report text
    // shows the signed values, while times, rows and the module count with these.
    std::uint16_t StoredChannels = 0;
    std::uint16_t StoredBits = 0;
    std::uint32_t StoredSampleRate = 0;
    // Whether the current file's header was read: only then are the four values above its own.
    bool HeaderRead = false;
    // The current file's table as AnalyzeSamples counted it; empty when the report shows none.
    ScanResult Levels;
    // How AnalyzeSamples had the current file's samples (SampleScan::Path).
    const char* ScanPath = "";

    ::pelarion::DataFile DataFile;
    // How the current file's samples are had: decided by AnalyzeHeader, used by AnalyzeSamples. Declared
    // after DataFile, so that a decoder reading through it goes first.
    SampleFormat Format;
    // What became of the current file; reset when its analysis starts.
    FileOutcome Outcome;
    // Files of the current run that failed (FileOutcome::Failed).
    int FailedFiles = 0;
    // How far the current run has come, as last shown through ResultView::ShowProgress.
    RunProgress Progress;

    // Sample data shorter than this is read rather than mapped (0: all that is not in the read buffer yet is
    // mapped). Analyses on several threads set it: unmapping interrupts every other core running the
    // process to flush its address cache, which costs more than copying a small file.
    std::size_t ReadBelow = 0;
    // Whole-file sample buffers, kept from one whole-file scan to the next.
    SampleBuffer<std::uint8_t> WholeSamples8;
    SampleBuffer<std::int16_t> WholeSamples16;

    // The user's decimal separator (UTF-8): "." or "," or whatever the locale uses.
    std::string DecimalSeparator = ".";
    // Free memory and clock; tests put their own here.
    const Platform* System = &Platform::Default();
    // Set from any thread to stop the scan of the current file between blocks; a file stopped so is
    // reported as read in part ("Operation canceled"), never as complete. None: never stopped.
    const std::atomic<bool>* Cancel = nullptr;
};

} // namespace pelarion
