#pragma once

#include "fft_sizes.h"
#include "graph_data.h"
#include "graph_view.h"
#include "graph_worker.h"
#include "loudness_data.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelarion::ui {

// What the graphs window shows, without its widgets: the listed files, the selected file's graph data
// (the whole file first, then a zoomed range in full detail) and loudness, the passes that compute them, the
// data kept for files shown before, the range and axes, the readout under the pointer and the saved picture.
// The window turns its controls into calls and shows the state back when the signals say it changed.
// Passes are cancelled when the selection, the FFT size or the list changes; the model waits for its
// workers only when it goes.
class GraphModel : public QObject {
    Q_OBJECT
public:
    struct ListedFile {
        QString path;
        std::string localPath; // as the file system names it
        // Why the file has no graphs, or not all of them (a read that failed part-way); empty when all is
        // well or the file has not been looked at yet.
        QString reason;
        bool noGraphs = false;
    };

    // The three pictures, which share the range; the readout reads each in its own way.
    enum class Picture { Levels, Spectrogram, Loudness };
    // Where the pointer is: over which picture, drawn at which size, at which pixel.
    struct Pointer {
        Picture on = Picture::Levels;
        QSize pictureSize;
        QPoint at;
    };

    static constexpr auto kFftSizes = graph::kOfferedFftSizes;
    static constexpr std::size_t kDefaultFftSize = graph::kDefaultFftSize;

    // jobs runs the passes; none: on worker threads, delivered through this object's event loop.
    explicit GraphModel(std::unique_ptr<GraphJobs> jobs = nullptr, QObject* parent = nullptr);
    ~GraphModel() override;

    // The files to list (full paths, in the run's order). The selection stays on the file it was on if
    // that is listed again, else it goes to the first file; its graphs are computed afresh.
    void setFiles(const QStringList& paths);
    QStringList files() const;
    const std::vector<ListedFile>& listed() const { return m_files; }
    // Selects a listed file (-1 or a row past the list: none) and shows its graphs: the data kept for it
    // at this FFT size, else a new pass.
    void select(int row);
    int current() const { return m_current; }

    // The spectrum's window length: the range and axes stay, the data shown stay until the new ones come.
    void setFftSize(std::size_t size);
    std::size_t fftSize() const { return m_fftSize; }
    void setLevelAxis(render::LevelAxis axis);
    void setFrequencyAxis(render::FrequencyAxis axis);

    // What the window shows besides the pictures.
    QString title() const;
    // Instead of the pictures: why there are none (a message, possibly empty).
    bool showsMessage() const { return m_showsMessage; }
    const QString& message() const { return m_message; }
    // Progress of a pass, or why the data are not complete.
    const QString& status() const { return m_status; }
    // Whether the whole-file pass of the selected file has ended (its data are complete, or say why not).
    bool wholeFileDone() const { return m_wholeDone; }
    bool canSave() const { return m_wholeDone && m_whole && !m_whole->PerChannel.empty(); }
    bool zoomed() const { return m_view.EndFrame >= 0; }
    // The range and axes asked for; the pictures show them at the next drawing.
    const render::GraphView& view() const { return m_view; }

    // The range, in frames: the frame under the pointer (pixel column x of a picture drawn at
    // pictureSize) stays under it as steps notches of the wheel zoom in (> 0) or out (< 0).
    void zoomAround(QSize pictureSize, int x, double steps);
    // A drag from pixel column fromX to toX (either order) of a picture drawn at pictureSize.
    void chooseRange(QSize pictureSize, int fromX, int toX);
    void showWholeFile();
    // The keyboard's zoom and pan: steps notches of the wheel around the middle of the range asked for, and
    // the range moved by steps fifths of its width (< 0: earlier), kept inside the file.
    void zoomAroundMiddle(double steps);
    void pan(int steps);
    // [beginFrame, endFrame), kept inside the file and at least a few frames wide; the whole file is
    // shown unzoomed. A zoomed range is computed in full detail once it has rested a moment.
    void setRange(double beginFrame, double endFrame);
    // Whether a range is waiting to be computed in full detail; startDetailPass starts it now.
    bool detailPassDue() const { return m_detailTimer.isActive(); }
    void startDetailPass();

    // The data for the view's range: the detailed data where they cover it, else the whole file's.
    std::shared_ptr<const GraphData> dataForView() const;
    // The loudness to draw: the selected file's, or, while it is measured or without a file, none and why.
    std::shared_ptr<const LoudnessData> loudnessForView() const;
    // Called as the pictures are drawn, for a screen of pixelRatio device pixels a pixel: the data, the
    // loudness and the view drawn become those shown, to which the zoom and the readout refer (pictures
    // sizes and points in device pixels).
    void markShown(double pixelRatio = 1.0);
    const LoudnessData* shownLoudness() const { return m_shownLoudness.get(); }
    const GraphData* shownData() const { return m_shown.get(); }
    const render::GraphView& shownView() const { return m_shownView; }
    // The readout: what lies under the pointer, or, away from the pictures, the range shown and how to
    // change it; empty without graphs.
    QString readout(const std::optional<Pointer>& pointer) const;

    // The name the saved picture is offered under: the WAV file's, ending in ".png".
    QString pictureFileName() const;
    // The view at render's default picture size, the level picture on top of the spectrogram and the
    // loudness below; a null image without graphs.
    QImage savedPicture() const;
    // Writes savedPicture() as a PNG file at path; on failure false, and why in reason.
    bool savePicture(const QString& path, QString& reason) const;

    // Asks every pass to stop (the window is closing).
    void cancelAll();

signals:
    // The list was replaced (setFiles), or one file's reason changed.
    void filesChanged();
    void fileChanged(int index);
    // Title, message, status or what can be done changed.
    void stateChanged();
    // The pictures are to be drawn again: soon at once, otherwise no sooner than the drawing pace allows
    // (partial data while a pass runs).
    void redrawNeeded(bool soon);

private:
    struct CachedGraph {
        std::string localPath;
        std::size_t fftSize = 0;
        std::shared_ptr<const GraphData> graph;
    };
    struct CachedLoudness {
        std::string localPath;
        std::shared_ptr<const LoudnessData> loudness;
    };

    void showMessage(const QString& text);
    void markFailed(std::size_t index, const QString& reason, bool noGraphs);

    // Workers go by a number that is never used again: deliveries from a worker that has been replaced
    // are told apart by it and dropped.
    void stopWorker(std::uint64_t id);
    void cancelPasses();

    GraphOptions passOptions() const;
    void startWholePass();
    void wholeArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final);
    void detailArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final);
    void surveyArrived(std::uint64_t id, std::size_t index, const QString& reason, bool final);
    void startLoudnessPass();
    void loudnessArrived(std::uint64_t id, std::shared_ptr<LoudnessData> loudness);

    const CachedGraph* cached() const;
    void keepInCache(std::shared_ptr<const GraphData> graph);

    void updateStatus(const GraphData* partial);

    std::unique_ptr<GraphJobs> m_jobs;

    std::vector<ListedFile> m_files;
    int m_current = -1;
    std::size_t m_fftSize = kDefaultFftSize;

    std::map<std::uint64_t, std::unique_ptr<GraphJob>> m_workers;
    std::uint64_t m_lastWorker = 0;
    std::uint64_t m_survey = 0;
    std::uint64_t m_wholePass = 0;
    std::uint64_t m_detailPass = 0;
    std::uint64_t m_loudnessPass = 0;

    // The selected file's data: the whole file (partial while its pass runs) and a zoomed range.
    std::shared_ptr<const GraphData> m_whole;
    bool m_wholeDone = false;
    std::shared_ptr<const GraphData> m_detail;
    // Range and axes; EndFrame < 0 is the whole file.
    render::GraphView m_view;
    std::deque<CachedGraph> m_cache;
    // The selected file's loudness (none until its pass ends), and that of files shown before.
    std::shared_ptr<const LoudnessData> m_loudness;
    std::deque<CachedLoudness> m_loudnessCache;
    QTimer m_detailTimer;

    bool m_showsMessage = true;
    QString m_message;
    QString m_status;

    std::shared_ptr<const GraphData> m_shown;
    std::shared_ptr<const LoudnessData> m_shownLoudness;
    render::GraphView m_shownView;
};

} // namespace pelarion::ui
