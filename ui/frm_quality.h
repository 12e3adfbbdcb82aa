#pragma once

#include "quality_worker.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace pelarion::ui {

class QualitySortProxy;
class QualityTableModel;

// The Quality window: the files of the last run in a table of their quality-control figures, judged by the
// chosen profile, filling in as the files are measured in the background (QualityTableModel). The table
// sorts by any column, copies and saves as tab-separated values, and a double-click on a file opens its
// graphs. Modeless; it deletes itself when closed, which stops the measuring.
class frmQuality : public QWidget {
    Q_OBJECT
public:
    // jobs measures the files; none: on worker threads.
    explicit frmQuality(QWidget* mainWindow = nullptr, std::unique_ptr<QualityJobs> jobs = nullptr);
    ~frmQuality() override;

    // The files to list (full paths, in the run's order); they are measured afresh.
    void setFiles(const QStringList& paths);
    QStringList files() const;

    // The table as the view shows it (sorted), as tab-separated values.
    QString tsvText() const;
    // Writes tsvText() to path, whole or not at all. On failure a message box gives the reason.
    bool saveTsv(const QString& path);

    const QualityTableModel& model() const { return *m_model; }

signals:
    // A file was double-clicked: its graphs are asked for.
    void graphsRequested(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void chooseProfile(int index);
    void showProgress();
    // Each column as wide as its title's longest line or its widest cell.
    void fitColumns();
    void copyToClipboard();
    void saveWithDialog();

    QualityTableModel* m_model = nullptr;
    QualitySortProxy* m_sorted = nullptr;

    QComboBox* cboProfile = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdSave = nullptr;
    QTableView* tblQuality = nullptr;
    QProgressBar* prgQuality = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace pelarion::ui
