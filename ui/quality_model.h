#pragma once

#include "figures/file_figures.h"
#include "qc/quality_profile.h"
#include "quality_worker.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelarion::ui {

// What the Quality window shows, without its widgets: one row per file of the last run with its
// quality-control figures, measured in the background and filled in as each file finishes, judged by the
// chosen profile. A channel's figure shows the worst channel in the cell and every channel in the
// tooltip; a cell whose figure fails the profile is marked with a background colour and the reason as its
// tooltip. The text of the table as tab-separated values, in the order the view sorts it.
class QualityTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        File,
        Lufs,
        Lra,
        MaxMomentary,
        MaxShortTerm,
        TruePeak,
        PeakDbfs,
        RmsDbfs,
        Crest,
        ClippedSamples,
        ClippedRuns,
        EffectiveBits,
        LeadingSilence,
        TrailingSilence,
        Correlation,
        Verdict,
        ColumnCount
    };
    // The value a column sorts by: a number (a double), the file name, or none (sorted last).
    static constexpr int SortRole = Qt::UserRole + 1;
    // What a cell shows where a figure is missing (not measured, or none for this file).
    static const QString kNone;

    using Judge = std::function<QualityVerdict(const FileQuality&, const QualityProfile&)>;

    // jobs measures the files; none: on worker threads, delivered through this object's event loop.
    explicit QualityTableModel(std::unique_ptr<QualityJobs> jobs = nullptr, QObject* parent = nullptr);
    ~QualityTableModel() override;

    // The files to list (full paths, in the run's order): their figures are measured afresh, any run
    // under way stops.
    void setFiles(const QStringList& paths);
    QStringList files() const;
    QString path(int row) const;

    // The profile the files are judged by; none: no verdict.
    void setProfile(std::optional<QualityProfile> profile);
    const std::optional<QualityProfile>& profile() const { return m_profile; }
    // Replaces JudgeQuality (tests).
    void setJudge(Judge judge);
    // The decimal separator of the numbers shown and copied.
    void setDecimalSeparator(const QString& separator);

    // Whether a run is under way, and how many of its files have ended.
    bool running() const { return m_job != nullptr; }
    int finishedCount() const { return m_finished; }
    // Asks the run under way to stop; the files not measured by then say so.
    void cancel();
    // How far the run is, in words.
    QString status() const;

    // The table as tab-separated values, LF-terminated lines: the column titles, then the given rows (all,
    // in their order, where none are given) as the cells show them, an empty field for a missing figure.
    QString tsvText(const QList<int>& rows = {}) const;
    // Writes tsvText(rows) to path in UTF-8, whole or not at all; on failure false, and why in reason.
    bool saveTsv(const QString& path, const QList<int>& rows, QString& reason) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Whether a run is under way or how far it is changed.
    void progressChanged();

private:
    enum class RowState { Waiting, Done, Cancelled };
    // A cell's contents, from the row's figures and verdict.
    struct Cell {
        QString text;     // empty: nothing to show yet
        QVariant sortKey; // a double or the name, invalid where there is no number
        QString toolTip;
        bool failed = false;
    };
    struct Row {
        QString path;
        RowState state = RowState::Waiting;
        std::shared_ptr<const FileFigures> figures;
        std::optional<QualityVerdict> verdict;
        // Kept, for the view asks for every cell's roles at each paint and the sorting for one role of
        // many cells at each file that comes in.
        std::vector<Cell> cells;
    };

    void arrived(std::uint64_t job, std::size_t index, std::shared_ptr<const FileFigures> figures,
                 bool final);
    void judge(Row& row) const;
    void fillCells(Row& row) const;
    void allChanged();
    void stopJob();
    Cell cellOf(const Row& row, int column) const;
    QString number(double value, int decimals) const;

    std::unique_ptr<QualityJobs> m_jobs;
    std::unique_ptr<QualityJob> m_job;
    // Deliveries from a run that has been replaced are told apart by its number and dropped.
    std::uint64_t m_jobNumber = 0;
    std::vector<Row> m_rows;
    int m_finished = 0;
    bool m_cancelled = false;
    std::optional<QualityProfile> m_profile;
    Judge m_judge;
    QString m_decimalSeparator = QStringLiteral(".");
};

// Sorts the table by its sort role: numbers as numbers, missing figures after the others.
class QualitySortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit QualitySortProxy(QObject* parent = nullptr);
    // The source rows in the order shown.
    QList<int> sourceRows() const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace pelarion::ui
