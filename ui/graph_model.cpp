#include "graph_model.h"

#include "graph_geometry.h"
#include "graph_pictures.h"
#include "graph_readout.h"
#include "loudness_geometry.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelarion::ui {

namespace {

// Envelope columns and spectrogram slices of a pass: more than a screen shows across, so that a picture
// as wide as the screen has a column and a slice for each pixel.
constexpr std::size_t kPassColumns = 4096;
constexpr std::size_t kPassSlices = 2048;

// A zoomed range is computed in full detail once the wheel has rested this long.
constexpr int kDetailAfterMs = 250;
// One notch of the wheel narrows the range to this share (and widens it by its inverse).
constexpr double kZoomPerNotch = 0.8;
// The narrowest range shown, in frames.
constexpr double kLeastFrames = 16;
// Whole-file data kept for files shown before, so that going back to one needs no new pass.
constexpr std::size_t kCachedFiles = 4;
// A key pans by this share of the range shown.
constexpr double kPanShare = 0.2;

QString localText(double value, int decimals) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString secondsText(double seconds) {
    return localText(seconds, 3) + QStringLiteral(" s");
}

QString dbText(double db) {
    return std::isfinite(db) ? localText(db, 1) + QStringLiteral(" dBFS") : QStringLiteral("-\u221e dBFS");
}

QString hzText(double hz) {
    return localText(hz, hz < 100 ? 1 : 0) + QStringLiteral(" Hz");
}

QString lufsText(double lufs) {
    if (std::isnan(lufs)) {
        return QStringLiteral("\u2013");
    }
    return std::isfinite(lufs) ? localText(lufs, 1) + QStringLiteral(" LUFS")
                               : QStringLiteral("-\u221e LUFS");
}

QString percentText(double level) {
    return localText(level * 100.0, 2) + QStringLiteral(" %");
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

GraphModel::GraphModel(std::unique_ptr<GraphJobs> jobs, QObject* parent)
    : QObject(parent), m_jobs(jobs ? std::move(jobs) : threadedGraphJobs(this)) {
    m_view.DecimalSeparator = QLocale::system().decimalPoint().toStdString();
    m_view.TargetLufs = LoudnessTarget();
    m_detailTimer.setSingleShot(true);
    connect(&m_detailTimer, &QTimer::timeout, this, &GraphModel::startDetailPass);
    select(-1);
}

GraphModel::~GraphModel() {
    // Every worker is asked to stop first, so that they end together; each is then waited for, before
    // anything they deliver to goes.
    cancelAll();
    m_workers.clear();
}

void GraphModel::cancelAll() {
    for (auto& [id, worker] : m_workers) {
        worker->cancel();
    }
}

// ---- The list --------------------------------------------------------------------------------------

void GraphModel::setFiles(const QStringList& paths) {
    const QString selected = m_current >= 0 ? m_files[static_cast<std::size_t>(m_current)].path : QString();
    cancelPasses();
    if (m_survey != 0) {
        stopWorker(m_survey);
        m_survey = 0;
    }
    m_cache.clear();
    m_loudnessCache.clear();
    m_files.clear();
    m_current = -1;
    std::vector<std::string> localPaths;
    for (const QString& path : paths) {
        m_files.push_back({path, QFile::encodeName(path).toStdString(), {}});
        localPaths.push_back(m_files.back().localPath);
    }
    if (!localPaths.empty()) {
        const std::uint64_t id = ++m_lastWorker;
        m_workers[id] = m_jobs->startSurvey(
            std::move(localPaths), [this, id](std::size_t index, const std::string& why, bool final) {
                surveyArrived(id, index, QString::fromStdString(why), final);
            });
        m_survey = id;
    }
    select(m_files.empty() ? -1 : std::max(0, static_cast<int>(paths.indexOf(selected))));
    emit filesChanged();
}

QStringList GraphModel::files() const {
    QStringList paths;
    for (const ListedFile& file : m_files) {
        paths.append(file.path);
    }
    return paths;
}

void GraphModel::markFailed(std::size_t index, const QString& reason, bool noGraphs) {
    if (index >= m_files.size()) {
        return;
    }
    m_files[index].reason = reason;
    m_files[index].noGraphs = noGraphs;
    emit fileChanged(static_cast<int>(index));
}

void GraphModel::surveyArrived(std::uint64_t id, std::size_t index, const QString& reason, bool final) {
    if (final) {
        m_workers.erase(id);
        m_survey = id == m_survey ? 0 : m_survey;
        return;
    }
    if (id != m_survey || reason.isEmpty()) {
        return;
    }
    markFailed(index, reason, true);
    if (static_cast<int>(index) == m_current && !m_whole) {
        // The pass over it finds nothing to draw either; the reason is shown now.
        select(m_current);
    }
}

// ---- The selected file -----------------------------------------------------------------------------

void GraphModel::select(int row) {
    cancelPasses();
    if (m_loudnessPass != 0) {
        stopWorker(m_loudnessPass);
        m_loudnessPass = 0;
    }
    m_current = row >= 0 && static_cast<std::size_t>(row) < m_files.size() ? row : -1;
    m_whole.reset();
    m_wholeDone = false;
    m_detail.reset();
    m_loudness.reset();
    m_shown.reset();
    m_shownLoudness.reset();
    m_view.BeginFrame = 0;
    m_view.EndFrame = -1;
    m_status.clear();
    if (m_current < 0) {
        showMessage(m_files.empty() ? tr("No files have been analysed yet. The files of the last analysis "
                                         "(File > Open) are listed here with their graphs.")
                                    : QString());
        return;
    }
    const ListedFile& file = m_files[static_cast<std::size_t>(m_current)];
    m_view.Title = displayName(file.path).toStdString();
    if (file.noGraphs) {
        showMessage(displayName(file.path) + QStringLiteral("\n\n") + file.reason);
        return;
    }
    m_showsMessage = false;
    m_message.clear();
    if (const CachedGraph* hit = cached()) {
        m_whole = hit->graph;
        m_wholeDone = true;
    } else {
        startWholePass();
    }
    const auto loudness =
        std::find_if(m_loudnessCache.begin(), m_loudnessCache.end(),
                     [&](const CachedLoudness& entry) { return entry.localPath == file.localPath; });
    if (loudness != m_loudnessCache.end()) {
        m_loudness = loudness->loudness;
    } else {
        startLoudnessPass();
    }
    emit stateChanged();
    emit redrawNeeded(true);
}

QString GraphModel::title() const {
    if (m_current < 0) {
        return tr("Pelarion - Graphs");
    }
    return tr("Pelarion - Graphs - %1").arg(displayName(m_files[static_cast<std::size_t>(m_current)].path));
}

void GraphModel::setFftSize(std::size_t size) {
    m_fftSize = size;
    if (m_current < 0 || m_files[static_cast<std::size_t>(m_current)].noGraphs) {
        return;
    }
    // The range and the axes stay; the pictures keep the data they show until new ones come.
    cancelPasses();
    m_detail.reset();
    m_wholeDone = false;
    if (const CachedGraph* hit = cached()) {
        m_whole = hit->graph;
        m_wholeDone = true;
        startDetailPass();
        emit stateChanged();
        emit redrawNeeded(true);
        return;
    }
    startWholePass();
    updateStatus(nullptr);
}

void GraphModel::setLevelAxis(render::LevelAxis axis) {
    m_view.Levels = axis;
    emit redrawNeeded(true);
}

void GraphModel::setFrequencyAxis(render::FrequencyAxis axis) {
    m_view.Frequencies = axis;
    emit redrawNeeded(true);
}

void GraphModel::showMessage(const QString& text) {
    m_showsMessage = true;
    m_message = text;
    emit stateChanged();
}

// ---- Workers ---------------------------------------------------------------------------------------

void GraphModel::stopWorker(std::uint64_t id) {
    // It goes from the map when its last delivery comes, which every worker sends, stopped or not; by
    // then its thread is at its end, so waiting for it there is brief.
    const auto found = m_workers.find(id);
    if (found != m_workers.end()) {
        found->second->cancel();
    }
}

void GraphModel::cancelPasses() {
    m_detailTimer.stop();
    for (std::uint64_t* pass : {&m_wholePass, &m_detailPass}) {
        if (*pass != 0) {
            stopWorker(*pass);
            *pass = 0;
        }
    }
}

GraphOptions GraphModel::passOptions() const {
    GraphOptions options;
    options.Columns = kPassColumns;
    options.MostSlices = kPassSlices;
    options.FftSize = m_fftSize;
    return options;
}

void GraphModel::startWholePass() {
    const std::uint64_t id = ++m_lastWorker;
    m_wholePass = id;
    m_workers[id] = m_jobs->startPass(m_files[static_cast<std::size_t>(m_current)].localPath, passOptions(),
                                      [this, id](std::shared_ptr<GraphData> graph, bool final) {
                                          wholeArrived(id, std::move(graph), final);
                                      });
}

void GraphModel::wholeArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final) {
    if (final) {
        m_workers.erase(id);
    }
    if (id != m_wholePass) {
        return;
    }
    m_whole = graph;
    if (!final) {
        updateStatus(graph.get());
        emit redrawNeeded(false);
        return;
    }
    m_wholePass = 0;
    m_wholeDone = true;
    updateStatus(nullptr);
    if (graph->PerChannel.empty()) {
        const QString reason = QString::fromStdString(graph->Reason);
        markFailed(static_cast<std::size_t>(m_current), reason, true);
        showMessage(displayName(m_files[static_cast<std::size_t>(m_current)].path) + QStringLiteral("\n\n") +
                    reason);
        return;
    }
    if (graph->Status == GraphStatus::Done) {
        keepInCache(graph);
    } else {
        // Read part of the way: the graphs show what came, the list and the status line say why not all.
        markFailed(static_cast<std::size_t>(m_current), QString::fromStdString(graph->Reason), false);
    }
    if (zoomed()) {
        startDetailPass();
    }
    emit stateChanged();
    emit redrawNeeded(true);
}

void GraphModel::startLoudnessPass() {
    const std::uint64_t id = ++m_lastWorker;
    m_loudnessPass = id;
    m_workers[id] = m_jobs->startLoudness(
        m_files[static_cast<std::size_t>(m_current)].localPath,
        [this, id](std::shared_ptr<LoudnessData> loudness) { loudnessArrived(id, std::move(loudness)); });
}

void GraphModel::loudnessArrived(std::uint64_t id, std::shared_ptr<LoudnessData> loudness) {
    m_workers.erase(id);
    if (id != m_loudnessPass) {
        return;
    }
    m_loudnessPass = 0;
    m_loudness = loudness;
    if (loudness->Status == GraphStatus::Done) {
        m_loudnessCache.push_front({m_files[static_cast<std::size_t>(m_current)].localPath, m_loudness});
        while (m_loudnessCache.size() > kCachedFiles) {
            m_loudnessCache.pop_back();
        }
    }
    emit redrawNeeded(true);
}

void GraphModel::startDetailPass() {
    m_detailTimer.stop();
    if (m_detailPass != 0) {
        stopWorker(m_detailPass);
        m_detailPass = 0;
    }
    // The whole file first: its pass gives the report's markers, which a range's pass does not.
    if (!zoomed() || !m_wholeDone || !m_whole || m_whole->PerChannel.empty() || m_current < 0) {
        return;
    }
    if (m_detail && m_detail->BeginFrame == m_view.BeginFrame && m_detail->EndFrame == m_view.EndFrame) {
        return;
    }
    GraphOptions options = passOptions();
    options.BeginFrame = m_view.BeginFrame;
    options.EndFrame = m_view.EndFrame;
    const std::uint64_t id = ++m_lastWorker;
    m_detailPass = id;
    m_workers[id] = m_jobs->startPass(m_files[static_cast<std::size_t>(m_current)].localPath, options,
                                      [this, id](std::shared_ptr<GraphData> graph, bool final) {
                                          detailArrived(id, std::move(graph), final);
                                      });
}

void GraphModel::detailArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final) {
    if (final) {
        m_workers.erase(id);
    }
    if (id != m_detailPass) {
        return;
    }
    if (!final) {
        updateStatus(graph.get());
        return;
    }
    m_detailPass = 0;
    updateStatus(nullptr);
    if (graph->Status != GraphStatus::Done || graph->PerChannel.empty()) {
        return; // the stretched whole-file data stay
    }
    // A range's pass counts no report figures; the markers are the whole file's.
    graph->Levels = m_whole->Levels;
    m_detail = std::move(graph);
    emit redrawNeeded(true);
}

const GraphModel::CachedGraph* GraphModel::cached() const {
    const std::string& path = m_files[static_cast<std::size_t>(m_current)].localPath;
    for (const CachedGraph& entry : m_cache) {
        if (entry.localPath == path && entry.fftSize == m_fftSize) {
            return &entry;
        }
    }
    return nullptr;
}

void GraphModel::keepInCache(std::shared_ptr<const GraphData> graph) {
    m_cache.push_front(
        {m_files[static_cast<std::size_t>(m_current)].localPath, graph->FftSize, std::move(graph)});
    while (m_cache.size() > kCachedFiles) {
        m_cache.pop_back();
    }
}

void GraphModel::updateStatus(const GraphData* partial) {
    if (partial != nullptr && partial->RangeFrames() > 0) {
        const double share =
            static_cast<double>(partial->FramesDone) / static_cast<double>(partial->RangeFrames());
        const QString what = m_detailPass != 0 && m_wholePass == 0 ? tr("Computing the range: %1 %")
                                                                   : tr("Computing the graphs: %1 %");
        m_status = what.arg(static_cast<int>(share * 100));
    } else if (m_wholePass != 0 || m_detailPass != 0) {
        m_status = tr("Computing the graphs...");
    } else if (m_whole && m_whole->Status != GraphStatus::Done && !m_whole->PerChannel.empty()) {
        m_status = QString::fromStdString(m_whole->Reason);
    } else {
        m_status.clear();
    }
    emit stateChanged();
}

// ---- Range -----------------------------------------------------------------------------------------

std::shared_ptr<const GraphData> GraphModel::dataForView() const {
    if (m_detail && zoomed() && m_detail->BeginFrame <= m_view.BeginFrame &&
        m_view.EndFrame <= m_detail->EndFrame) {
        return m_detail;
    }
    return m_whole;
}

void GraphModel::setRange(double beginFrame, double endFrame) {
    if (!m_whole || m_whole->PerChannel.empty()) {
        return;
    }
    const auto frames = static_cast<double>(m_whole->FileFrames);
    const double width = std::clamp(endFrame - beginFrame, std::min(kLeastFrames, frames), frames);
    const double begin = std::clamp(beginFrame, 0.0, frames - width);
    auto first = static_cast<std::int64_t>(std::llround(begin));
    auto end = static_cast<std::int64_t>(std::llround(begin + width));
    if (first <= 0 && end >= m_whole->FileFrames) {
        first = 0;
        end = -1;
    }
    if (first == m_view.BeginFrame && end == m_view.EndFrame) {
        return;
    }
    m_view.BeginFrame = first;
    m_view.EndFrame = end;
    if (m_detailPass != 0) {
        stopWorker(m_detailPass);
        m_detailPass = 0;
        updateStatus(nullptr);
    }
    if (zoomed()) {
        m_detailTimer.start(kDetailAfterMs);
    } else {
        m_detailTimer.stop();
    }
    emit stateChanged();
    emit redrawNeeded(true);
}

void GraphModel::zoomAround(QSize pictureSize, int x, double steps) {
    if (!m_shown || m_shown->PerChannel.empty()) {
        return;
    }
    const render::GraphGeometry geometry(*m_shown, m_shownView, pictureSize);
    const QRect lane = geometry.Lane(0);
    const auto begin = static_cast<double>(geometry.BeginFrame());
    const auto end = static_cast<double>(geometry.EndFrame());
    // The frame under the pointer stays under it.
    const double anchor =
        std::clamp(geometry.FrameAtX(std::clamp(x, lane.left(), lane.right() + 1)), begin, end);
    const double width = (end - begin) * std::pow(kZoomPerNotch, steps);
    const double share = (anchor - begin) / (end - begin);
    setRange(anchor - share * width, anchor - share * width + width);
}

void GraphModel::chooseRange(QSize pictureSize, int fromX, int toX) {
    if (!m_shown || m_shown->PerChannel.empty()) {
        return;
    }
    const render::GraphGeometry geometry(*m_shown, m_shownView, pictureSize);
    const QRect lane = geometry.Lane(0);
    const int left = std::clamp(std::min(fromX, toX), lane.left(), lane.right() + 1);
    const int right = std::clamp(std::max(fromX, toX), lane.left(), lane.right() + 1);
    if (right <= left) {
        return;
    }
    setRange(geometry.FrameAtX(left), geometry.FrameAtX(right));
}

void GraphModel::showWholeFile() {
    if (m_whole) {
        setRange(0.0, static_cast<double>(m_whole->FileFrames));
    }
}

void GraphModel::zoomAroundMiddle(double steps) {
    if (!m_whole || m_whole->PerChannel.empty()) {
        return;
    }
    // The range asked for last, so that keys pressed faster than the pictures are drawn add up.
    const double begin = zoomed() ? static_cast<double>(m_view.BeginFrame) : 0.0;
    const double end =
        zoomed() ? static_cast<double>(m_view.EndFrame) : static_cast<double>(m_whole->FileFrames);
    const double middle = (begin + end) / 2;
    const double half = (end - begin) * std::pow(kZoomPerNotch, steps) / 2;
    setRange(middle - half, middle + half);
}

void GraphModel::pan(int steps) {
    if (!zoomed()) {
        return;
    }
    const auto begin = static_cast<double>(m_view.BeginFrame);
    const auto end = static_cast<double>(m_view.EndFrame);
    const double shift = steps * kPanShare * (end - begin);
    setRange(begin + shift, end + shift);
}

// ---- What is shown ---------------------------------------------------------------------------------

std::shared_ptr<const LoudnessData> GraphModel::loudnessForView() const {
    if (m_loudness) {
        return m_loudness;
    }
    auto pending = std::make_shared<LoudnessData>();
    if (m_loudnessPass != 0) {
        pending->Reason = tr("Measuring the loudness...").toStdString();
    }
    return pending;
}

void GraphModel::markShown(double pixelRatio) {
    m_shown = dataForView();
    m_shownLoudness = loudnessForView();
    m_shownView = m_view;
    m_shownView.PixelRatio = pixelRatio;
}

QString GraphModel::readout(const std::optional<Pointer>& pointer) const {
    if (!m_shown || m_shown->PerChannel.empty()) {
        return {};
    }
    QString text;
    if (pointer) {
        const render::GraphGeometry geometry(*m_shown, m_shownView, pointer->pictureSize);
        const QString separator = QStringLiteral("   ");
        if (pointer->on == Picture::Levels) {
            if (const auto reading = render::ReadLevels(geometry, pointer->at)) {
                text = tr("Channel %1").arg(reading->Channel + 1) + separator +
                       secondsText(reading->Seconds) + separator +
                       tr("Level %1 = %2").arg(percentText(reading->Level), dbText(reading->LevelDb));
                if (reading->Envelope) {
                    text += separator + tr("Here: %1 to %2, RMS %3")
                                            .arg(percentText(reading->Envelope->Min),
                                                 percentText(reading->Envelope->Max),
                                                 percentText(reading->Envelope->Rms));
                }
            }
        } else if (pointer->on == Picture::Loudness) {
            const render::LoudnessGeometry loudness(*m_shown, *m_shownLoudness, m_shownView,
                                                    pointer->pictureSize);
            if (const auto reading = render::ReadLoudness(loudness, pointer->at)) {
                text = tr("Loudness") + separator + secondsText(reading->Seconds) + separator +
                       tr("Momentary %1").arg(lufsText(reading->Momentary)) + separator +
                       tr("Short-term %1").arg(lufsText(reading->ShortTerm));
            }
        } else if (const auto reading = render::ReadSpectrogram(geometry, pointer->at)) {
            text = tr("Channel %1").arg(reading->Channel + 1) + separator + secondsText(reading->Seconds) +
                   separator + hzText(reading->Hz);
            if (reading->Db) {
                text += separator + dbText(*reading->Db);
            }
        }
    }
    if (text.isEmpty()) {
        // Away from the graphs: what is shown, and how to change it.
        const bool range = m_shownView.EndFrame >= 0;
        const auto begin = static_cast<double>(range ? m_shownView.BeginFrame : m_shown->BeginFrame);
        const auto end = static_cast<double>(range ? m_shownView.EndFrame : m_shown->EndFrame);
        text = tr("%1 to %2 of %3")
                   .arg(secondsText(m_shown->Seconds(begin)), secondsText(m_shown->Seconds(end)),
                        secondsText(m_shown->Seconds(static_cast<double>(m_shown->FileFrames)))) +
               QStringLiteral("   ") +
               tr("Wheel: zoom in or out; drag: choose a time range; double-click: the whole file");
    }
    return text;
}

// ---- Save ------------------------------------------------------------------------------------------

QString GraphModel::pictureFileName() const {
    if (m_current < 0) {
        return {};
    }
    return QFileInfo(m_files[static_cast<std::size_t>(m_current)].path).completeBaseName() +
           QStringLiteral(".png");
}

QImage GraphModel::savedPicture() const {
    const std::shared_ptr<const GraphData> graph = dataForView();
    if (!graph || graph->PerChannel.empty()) {
        return {};
    }
    // The view at a size of its own, so that a saved picture does not depend on the window's.
    const QSize size = render::kDefaultPictureSize;
    QImage picture(size.width(), 3 * size.height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, render::DrawLevels(*graph, m_view, size));
    painter.drawImage(0, size.height(), render::DrawSpectrogram(*graph, m_view, size));
    painter.drawImage(0, 2 * size.height(), render::DrawLoudness(*graph, *loudnessForView(), m_view, size));
    painter.end();
    return picture;
}

bool GraphModel::savePicture(const QString& path, QString& reason) const {
    const QImage picture = savedPicture();
    if (picture.isNull()) {
        reason = tr("There are no graphs to save.");
        return false;
    }
    return render::SavePng(picture, path, reason);
}

} // namespace pelarion::ui
