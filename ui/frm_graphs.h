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

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace pelarion::ui {

class GraphModel;
class GraphPicture;

// The graphs window: the files of the last run in a list, and for the selected one the level picture
// above the spectrogram above the loudness, with their time axes lined up. What it shows and the passes that
// compute it are its GraphModel's (graph_model.h): the data fill in as they come, so the window never waits
// for a file. The window draws the pictures, at most every few tenths of a second while data fill in, and
// turns its controls into the model's calls. Keys: + and - zoom (around the pointer over a picture, else
// around the middle), Left and Right move the range, Home shows the whole file, Escape and Ctrl+W close the
// window. Pictures are drawn in the screen's device pixels. Modeless; it deletes itself when closed.
class frmGraphs : public QWidget {
    Q_OBJECT
public:
    explicit frmGraphs(QWidget* mainWindow = nullptr);
    ~frmGraphs() override;

    // The files to list (full paths, in the run's order). The selection stays on the file it was on if
    // that is listed again, else it goes to the first file; its graphs are computed afresh.
    void setFiles(const QStringList& paths);
    QStringList files() const;
    // Selects the listed file with this path, if it is listed.
    void selectFile(const QString& path);

    // Writes the selected file's pictures, as the window shows them (range and axes) but at a fixed size,
    // into one PNG file at path: the level picture on top of the spectrogram. On failure a message box
    // gives the reason.
    bool savePicture(const QString& path);

    // What the pictures show: the data drawn last (none before the first data come) and the view they
    // were drawn with.
    const GraphData* shownData() const;
    const render::GraphView& shownView() const;
    // Whether the whole-file pass of the selected file has ended (its data are complete, or say why not).
    bool wholeFileDone() const;

    const GraphModel& model() const { return *m_model; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createActions();

    void showFiles();
    void updateListItem(int index);
    void showState();

    // soon: at once (a resize, a toggle); otherwise no sooner than a redraw interval after the last.
    void scheduleRedraw(bool soon);
    void redraw();
    void pointerMoved(GraphPicture* picture, QPoint point);
    void pointerLeft();
    // + and -: around the pointer where it is over a picture drawn at its size, else around the middle.
    void zoomByKey(double steps);
    void updateReadout();
    void saveWithDialog();

    std::unique_ptr<GraphModel> m_model;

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
    GraphPicture* picLoudness = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblReadout = nullptr;

    QTimer m_redrawTimer;
    QElapsedTimer m_lastRedraw;

    QPointer<GraphPicture> m_pointerOn;
    QPoint m_pointer;
};

} // namespace pelarion::ui
