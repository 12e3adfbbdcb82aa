#pragma once

#include "graph_data.h"
#include "graph_view.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace pelarion::render {
class GraphGeometry;
} // namespace pelarion::render

namespace pelarion::ui {

class GraphPicture;
class GraphWorker;

// The graphs window: the files of the last run in a list, and for the selected one the level picture
// above the spectrogram, with their time axes lined up. The graph data are computed on worker threads
// (the whole file first, then a zoomed range in full detail) and fill in as they come, so the window
// never waits for a file; a pass is cancelled when the selection, the FFT size or the list changes, and
// the window waits for its workers only when it goes. Modeless; it deletes itself when closed.
class frmGraphs : public QWidget {
    Q_OBJECT
public:
    explicit frmGraphs(QWidget* mainWindow = nullptr);
    ~frmGraphs() override;

    // The files to list (full paths, in the run's order). The selection stays on the file it was on if
    // that is listed again, else it goes to the first file; its graphs are computed afresh.
    void setFiles(const QStringList& paths);
    QStringList files() const;

    // Writes the selected file's pictures, as the window shows them (range and axes) but at a fixed size,
    // into one PNG file at path: the level picture on top of the spectrogram. On failure a message box
    // gives the reason.
    bool savePicture(const QString& path);

    // What the pictures show: the data drawn last (none before the first data come) and the view they
    // were drawn with.
    const GraphData* shownData() const { return m_drawn.get(); }
    const render::GraphView& shownView() const { return m_drawnView; }
    // Whether the whole-file pass of the selected file has ended (its data are complete, or say why not).
    bool wholeFileDone() const { return m_wholeDone; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct ListedFile {
        QString path;
        std::string localPath; // as the file system names it
        // Why the file has no graphs, or not all of them (a read that failed part-way); empty when all is
        // well or the file has not been looked at yet.
        QString reason;
        bool noGraphs = false;
    };
    struct CachedGraph {
        std::string localPath;
        std::size_t fftSize = 0;
        std::shared_ptr<const GraphData> graph;
    };

    void createControls();
    void placeOverMainWindow(QWidget* mainWindow);

    void selectFile(int row);
    void fftSizeChanged();
    void showMessage(const QString& text);
    void showGraphs();
    void markFailed(std::size_t index, const QString& reason, bool noGraphs);
    void updateListItem(std::size_t index);

    // Workers go by a number that is never used again: deliveries from a worker that has been replaced
    // are told apart by it and dropped.
    void stopWorker(std::uint64_t id);
    void cancelPasses();

    GraphOptions passOptions() const;
    void startWholePass();
    void wholeArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final);
    void startDetailPass();
    void detailArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final);
    void surveyArrived(std::uint64_t id, std::size_t index, const QString& reason, bool final);

    const CachedGraph* cached() const;
    void keepInCache(std::shared_ptr<const GraphData> graph);

    // The data for the view's range: the detailed data where they cover it, else the whole file's.
    std::shared_ptr<const GraphData> dataForView() const;
    bool zoomed() const { return m_view.EndFrame >= 0; }
    void setRange(double beginFrame, double endFrame);
    void zoomAround(GraphPicture* picture, int x, double steps);
    void chooseRange(GraphPicture* picture, int fromX, int toX);
    void showWholeFile();

    // soon: at once (a resize, a toggle); otherwise no sooner than a redraw interval after the last.
    void scheduleRedraw(bool soon);
    void redraw();
    void pointerMoved(GraphPicture* picture, QPoint point);
    void pointerLeft();
    void updateReadout();
    void updateStatus(const GraphData* partial);
    void saveWithDialog();
    bool writePicture(const GraphData& graph, const QString& path, QString& reason) const;

    QListWidget* lstFiles = nullptr;
    QCheckBox* chkDbfs = nullptr;
    QCheckBox* chkLogFrequencies = nullptr;
    QComboBox* cboFftSize = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdWhole = nullptr;
    QPushButton* cmdSave = nullptr;
    QStackedWidget* stkGraphs = nullptr;
    QWidget* m_graphsPage = nullptr;
    GraphPicture* picLevels = nullptr;
    GraphPicture* picSpectrogram = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblReadout = nullptr;

    std::vector<ListedFile> m_files;
    int m_current = -1;

    std::map<std::uint64_t, std::unique_ptr<GraphWorker>> m_workers;
    std::uint64_t m_lastWorker = 0;
    std::uint64_t m_survey = 0;
    std::uint64_t m_wholePass = 0;
    std::uint64_t m_detailPass = 0;

    // The selected file's data: the whole file (partial while its pass runs) and a zoomed range.
    std::shared_ptr<const GraphData> m_whole;
    bool m_wholeDone = false;
    std::shared_ptr<const GraphData> m_detail;
    // Range and axes; EndFrame < 0 is the whole file.
    render::GraphView m_view;
    std::deque<CachedGraph> m_cache;

    std::shared_ptr<const GraphData> m_drawn;
    render::GraphView m_drawnView;
    QTimer m_redrawTimer;
    QElapsedTimer m_lastRedraw;
    QTimer m_detailTimer;

    QPointer<GraphPicture> m_pointerOn;
    QPoint m_pointer;
};

} // namespace pelarion::ui
