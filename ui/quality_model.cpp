#include "quality_model.h"

#include "report/figure_rows.h"
#include "run/natural_order.h"
#include "system_paths.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace pelarion::ui {

namespace {

// A figure out of its profile: light red, with dark text whatever the style's colours.
const QColor kFailedBackground(255, 204, 204);
const QColor kFailedText(0, 0, 0);

struct ColumnFacts {
    const char* Title;
    const char* ToolTip;
    // The field of the rows the column shows (and the profile's findings name).
    const char* Field;
};
// In the order of QualityTableModel::Column.
constexpr ColumnFacts kColumns[] = {
    {"File", "The file's name; the full path in its tooltip", ""},
    {"Loudness\n(LUFS)", "Integrated loudness (lufs)", "lufs"},
    {"LRA\n(LU)", "Loudness range (lra)", "lra"},
    {"Max\nmomentary\n(LUFS)", "Highest momentary loudness, 400 ms (max_momentary)", "max_momentary"},
    {"Max\nshort-term\n(LUFS)", "Highest short-term loudness, 3 s (max_short_term)", "max_short_term"},
    {"True peak\n(dBTP)", "Highest true peak of the channels (true_peak_dbtp)", "true_peak_dbtp"},
    {"Peak\n(dBFS)", "Highest sample peak of the channels (peak_dbfs)", "peak_dbfs"},
    {"RMS\n(dBFS)", "Highest RMS level of the channels (rms_dbfs)", "rms_dbfs"},
    {"Crest\n(dB)", "Lowest peak-to-RMS ratio of the channels (crest_db)", "crest_db"},
    {"Clipped\nsamples", "Most clipped samples in a channel (clipped_samples)", "clipped_samples"},
    {"Clipped\nruns", "Most runs of clipped samples in a channel (clipped_runs)", "clipped_runs"},
    {"Effective\nbits", "Fewest bits a channel really uses, of the bits stored (effective_bits)",
     "effective_bits"},
    {"Leading\nsilence\n(s)", "Longest silence at the start of a channel (leading_silence_seconds)",
     "leading_silence_seconds"},
    {"Trailing\nsilence\n(s)", "Longest silence at the end of a channel (trailing_silence_seconds)",
     "trailing_silence_seconds"},
    {"Correlation", "Correlation of left and right, -1 to +1 (correlation)", "correlation"},
    {"Verdict", "Whether the file meets the chosen profile; the reasons in its tooltip (verdict)", "verdict"},
};
static_assert(std::size(kColumns) == QualityTableModel::ColumnCount);

// Fields the profile may name that another column stands for.
constexpr std::pair<std::string_view, int> kFieldAliases[] = {
    {"first_clipped_run_seconds", QualityTableModel::ClippedRuns},
    {"stored_bits", QualityTableModel::EffectiveBits},
    {"integer_bits", QualityTableModel::EffectiveBits},
};

int columnOfField(std::string_view field) {
    for (int column = 0; column < QualityTableModel::ColumnCount; ++column) {
        if (!field.empty() && field == kColumns[column].Field) {
            return column;
        }
    }
    for (const auto& [alias, column] : kFieldAliases) {
        if (field == alias) {
            return column;
        }
    }
    return -1;
}

// The figures of the file, and of each channel with which of them is the worst.
enum class Worst { Highest, Lowest };
struct FileColumn {
    int Column;
    double (*Value)(const FileQuality&);
    int Decimals;
};
constexpr FileColumn kFileColumns[] = {
    {QualityTableModel::Lufs, [](const FileQuality& q) { return q.IntegratedLufs; }, 1},
    {QualityTableModel::Lra, [](const FileQuality& q) { return q.LoudnessRangeLu; }, 1},
    {QualityTableModel::MaxMomentary, [](const FileQuality& q) { return q.MaxMomentaryLufs; }, 1},
    {QualityTableModel::MaxShortTerm, [](const FileQuality& q) { return q.MaxShortTermLufs; }, 1},
    {QualityTableModel::Correlation, [](const FileQuality& q) { return q.Correlation; }, 2},
};
struct ChannelColumn {
    int Column;
    double (*Value)(const ChannelQuality&);
    // Decimals of the number; -1: a count.
    int Decimals;
    Worst Pick;
};
constexpr ChannelColumn kChannelColumns[] = {
    {QualityTableModel::TruePeak, [](const ChannelQuality& c) { return c.TruePeakDbtp; }, 1, Worst::Highest},
    {QualityTableModel::PeakDbfs, [](const ChannelQuality& c) { return c.PeakDbfs; }, 1, Worst::Highest},
    {QualityTableModel::RmsDbfs, [](const ChannelQuality& c) { return c.RmsDbfs; }, 1, Worst::Highest},
    // The least headroom between peak and RMS: the most compressed channel.
    {QualityTableModel::Crest, [](const ChannelQuality& c) { return c.CrestDb; }, 1, Worst::Lowest},
    {QualityTableModel::ClippedSamples,
     [](const ChannelQuality& c) { return static_cast<double>(c.ClippedSamples); }, -1, Worst::Highest},
    {QualityTableModel::ClippedRuns,
     [](const ChannelQuality& c) { return static_cast<double>(c.ClippedRuns); }, -1, Worst::Highest},
    {QualityTableModel::EffectiveBits,
     [](const ChannelQuality& c) { return static_cast<double>(c.EffectiveBits); }, -1, Worst::Lowest},
    {QualityTableModel::LeadingSilence, [](const ChannelQuality& c) { return c.LeadingSilenceSeconds; }, 2,
     Worst::Highest},
    {QualityTableModel::TrailingSilence, [](const ChannelQuality& c) { return c.TrailingSilenceSeconds; }, 2,
     Worst::Highest},
};

QString tsvField(QString text) {
    // As the report tool's rows write a path: a tab or line break would split the table.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

const QString QualityTableModel::kNone = QStringLiteral("\u2013");

QualityTableModel::QualityTableModel(std::unique_ptr<QualityJobs> jobs, QObject* parent)
    : QAbstractTableModel(parent), m_jobs(std::move(jobs)), m_judge(&JudgeQuality) {
    if (m_jobs == nullptr) {
        m_jobs = threadedQualityJobs(this);
    }
}

// The run stops and its threads end before the rows they deliver to go.
QualityTableModel::~QualityTableModel() {
    m_job.reset();
}

// ---- Files and the run -------------------------------------------------------------------------------

void QualityTableModel::setFiles(const QStringList& paths) {
    stopJob();
    beginResetModel();
    m_rows.clear();
    std::vector<std::string> local;
    for (const QString& path : paths) {
        m_rows.push_back(Row{path, RowState::Waiting, nullptr, std::nullopt, {}});
        fillCells(m_rows.back());
        local.push_back(localPath(path));
    }
    m_finished = 0;
    m_cancelled = false;
    endResetModel();
    if (!m_rows.empty()) {
        const std::uint64_t number = ++m_jobNumber;
        m_job =
            m_jobs->start(std::move(local),
                          [this, number](std::size_t index, std::shared_ptr<const FileFigures> figures,
                                         bool final) { arrived(number, index, std::move(figures), final); });
    }
    emit progressChanged();
}

QStringList QualityTableModel::files() const {
    QStringList paths;
    for (const Row& row : m_rows) {
        paths.append(row.path);
    }
    return paths;
}

QString QualityTableModel::path(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].path : QString();
}

void QualityTableModel::cancel() {
    if (m_job != nullptr) {
        m_job->cancel();
        m_cancelled = true;
        emit progressChanged();
    }
}

QString QualityTableModel::status() const {
    const int files = rowCount();
    if (files == 0) {
        return tr("No files: the files of the next analysis are listed here");
    }
    if (running()) {
        return m_cancelled ? tr("Cancelling...") : tr("Measuring: %1 of %2 files").arg(m_finished).arg(files);
    }
    if (m_finished < files) {
        return tr("Cancelled: %1 of %2 files measured").arg(m_finished).arg(files);
    }
    return files == 1 ? tr("1 file measured") : tr("%1 files measured").arg(files);
}

void QualityTableModel::stopJob() {
    // A replaced run's deliveries still queued are dropped by their number.
    m_job.reset();
}

void QualityTableModel::arrived(std::uint64_t job, std::size_t index,
                                std::shared_ptr<const FileFigures> figures, bool final) {
    if (job != m_jobNumber || m_job == nullptr) {
        return;
    }
    if (final) {
        m_job.reset();
        // What was not measured when the run stopped says so.
        if (m_finished < rowCount()) {
            for (Row& row : m_rows) {
                if (row.state == RowState::Waiting) {
                    row.state = RowState::Cancelled;
                    fillCells(row);
                }
            }
            allChanged();
        }
        emit progressChanged();
        return;
    }
    if (index >= m_rows.size() || m_rows[index].state != RowState::Waiting) {
        return;
    }
    Row& row = m_rows[index];
    row.state = RowState::Done;
    row.figures = std::move(figures);
    judge(row);
    fillCells(row);
    ++m_finished;
    const int at = static_cast<int>(index);
    emit dataChanged(this->index(at, 0), this->index(at, ColumnCount - 1));
    emit progressChanged();
}

// ---- Judging -----------------------------------------------------------------------------------------

void QualityTableModel::setProfile(std::optional<QualityProfile> profile) {
    m_profile = std::move(profile);
    for (Row& row : m_rows) {
        judge(row);
        fillCells(row);
    }
    allChanged();
}

void QualityTableModel::allChanged() {
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

void QualityTableModel::setJudge(Judge judge) {
    m_judge = std::move(judge);
    setProfile(m_profile);
}

void QualityTableModel::judge(Row& row) const {
    row.verdict.reset();
    // The report tool's rule: figures of part of a file are not judged, a file without samples fails.
    if (m_profile && row.figures != nullptr && QualityJudged(*row.figures)) {
        row.verdict = m_judge(row.figures->Quality ? *row.figures->Quality : FileQuality{}, *m_profile);
    }
}

void QualityTableModel::setDecimalSeparator(const QString& separator) {
    m_decimalSeparator = separator;
    for (Row& row : m_rows) {
        fillCells(row);
    }
    allChanged();
}

// ---- Cells -------------------------------------------------------------------------------------------

QString QualityTableModel::number(double value, int decimals) const {
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    if (decimals < 0) {
        return QString::number(static_cast<std::int64_t>(value));
    }
    // No "-0.0" for a value that rounds to zero.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) {
        value = 0.0;
    }
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), m_decimalSeparator);
}

void QualityTableModel::fillCells(Row& row) const {
    row.cells.clear();
    for (int column = 0; column < ColumnCount; ++column) {
        row.cells.push_back(cellOf(row, column));
    }
}

QualityTableModel::Cell QualityTableModel::cellOf(const Row& row, int column) const {
    Cell cell;
    if (column == File) {
        cell.text = QFileInfo(row.path).fileName();
        cell.sortKey = cell.text;
        cell.toolTip = QDir::toNativeSeparators(row.path);
        return cell;
    }
    if (row.state == RowState::Waiting) {
        return cell;
    }
    const FileFigures* figures = row.figures.get();
    const FileQuality* quality = figures != nullptr && figures->Quality ? &*figures->Quality : nullptr;
    const std::size_t channels = quality != nullptr ? quality->Channels.size() : 0;

    // The findings on this column's figure, as the tooltip gives them.
    QStringList reasons;
    if (row.verdict) {
        for (const QualityFinding& finding : row.verdict->Findings) {
            if (column != Verdict && columnOfField(finding.Field) != column) {
                continue;
            }
            const QString reason = QString::fromStdString(finding.Reason);
            reasons.append(finding.Channel > 0 && channels > 1
                               ? tr("Channel %1: %2").arg(finding.Channel).arg(reason)
                               : reason);
        }
    }

    if (column == Verdict) {
        cell.text = kNone;
        if (row.state == RowState::Cancelled) {
            cell.text = tr("cancelled");
            cell.toolTip = tr("Not measured: the run was cancelled");
        } else if (figures != nullptr && figures->Failed() && (quality == nullptr || !quality->Measured)) {
            cell.text = QString::fromStdString(FileStatusText(*figures));
            cell.toolTip = cell.text;
        } else if (row.verdict) {
            cell.failed = !row.verdict->Pass;
            cell.text = row.verdict->Pass ? tr("pass") : tr("fail");
            cell.toolTip = reasons.isEmpty() ? tr("Meets %1").arg(QString::fromStdString(m_profile->Name))
                                             : reasons.join(QLatin1Char('\n'));
        } else if (!m_profile) {
            cell.toolTip = tr("No profile chosen");
        }
        // Sorted failed first, then passed, then the rest.
        cell.sortKey = row.verdict ? (row.verdict->Pass ? 1.0 : 0.0) : 2.0;
        return cell;
    }

    cell.text = kNone;
    if (quality == nullptr) {
        return cell;
    }
    const auto show = [&](double value, int decimals) {
        if (std::isnan(value)) {
            return;
        }
        cell.text = number(value, decimals);
        cell.sortKey = value;
    };
    for (const FileColumn& facts : kFileColumns) {
        if (facts.Column == column) {
            show(facts.Value(*quality), facts.Decimals);
        }
    }
    for (const ChannelColumn& facts : kChannelColumns) {
        if (facts.Column != column || channels == 0) {
            continue;
        }
        // The worst channel in the cell, every channel in the tooltip.
        std::size_t worst = 0;
        QStringList lines;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const ChannelQuality& figuresOf = quality->Channels[channel];
            const double value = facts.Value(figuresOf);
            const double shown = facts.Value(quality->Channels[worst]);
            if (facts.Pick == Worst::Highest ? value > shown : value < shown) {
                worst = channel;
            }
            QString text = column == EffectiveBits
                               ? tr("%1 of %2").arg(figuresOf.EffectiveBits).arg(figuresOf.StoredBits)
                               : number(value, facts.Decimals);
            if (column == EffectiveBits && figuresOf.IntegerBits > 0) {
                text += tr(" (integers of %1 bits)").arg(figuresOf.IntegerBits);
            }
            lines.append(tr("Channel %1: %2").arg(channel + 1).arg(text));
        }
        const ChannelQuality& shown = quality->Channels[worst];
        show(facts.Value(shown), facts.Decimals);
        if (column == EffectiveBits) {
            cell.text = tr("%1 of %2").arg(shown.EffectiveBits).arg(shown.StoredBits);
        }
        if (channels > 1 || (column == EffectiveBits && shown.IntegerBits > 0)) {
            cell.toolTip = lines.join(QLatin1Char('\n'));
        }
    }
    if (!reasons.isEmpty()) {
        cell.failed = true;
        cell.toolTip = cell.toolTip.isEmpty()
                           ? reasons.join(QLatin1Char('\n'))
                           : reasons.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + cell.toolTip;
    }
    return cell;
}

int QualityTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QualityTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QualityTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) {
        return {};
    }
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        return column == File || column == Verdict ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case SortRole: {
        const Cell& cell =
            m_rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(column)];
        if (role == Qt::DisplayRole) {
            return cell.text;
        }
        if (role == Qt::ToolTipRole) {
            return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
        }
        if (role == SortRole) {
            return cell.sortKey;
        }
        if (!cell.failed) {
            return {};
        }
        return role == Qt::BackgroundRole ? kFailedBackground : kFailedText;
    }
    default:
        return {};
    }
}

QVariant QualityTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return tr(kColumns[section].Title);
    }
    if (role == Qt::ToolTipRole) {
        return tr(kColumns[section].ToolTip);
    }
    return {};
}

// ---- TSV ---------------------------------------------------------------------------------------------

QString QualityTableModel::tsvText(const QList<int>& rows) const {
    QStringList titles;
    for (int column = 0; column < ColumnCount; ++column) {
        // The titles' line breaks, for the header's height, are spaces in the one header line.
        titles.append(
            headerData(column, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    QString text = titles.join(QLatin1Char('\t')) + QLatin1Char('\n');
    QList<int> order = rows;
    if (order.isEmpty()) {
        for (int row = 0; row < rowCount(); ++row) {
            order.append(row);
        }
    }
    for (const int row : order) {
        if (row < 0 || row >= rowCount()) {
            continue;
        }
        QStringList fields;
        for (int column = 0; column < ColumnCount; ++column) {
            const QString& shown =
                m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)].text;
            fields.append(shown == kNone ? QString() : tsvField(shown));
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

bool QualityTableModel::saveTsv(const QString& path, const QList<int>& rows, QString& reason) const {
    // QSaveFile writes beside path and replaces it only once all is written.
    QSaveFile file(path);
    const QByteArray bytes = tsvText(rows).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}

// ---- Sorting -----------------------------------------------------------------------------------------

QualitySortProxy::QualitySortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(QualityTableModel::SortRole);
}

bool QualitySortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Missing figures after the others in either order (Qt sorts descending by swapping the operands).
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (!a.isValid() || !b.isValid()) {
        return a.isValid() ? ascending : (b.isValid() && !ascending);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        return NaturalCompare(units(a.toString()), units(b.toString())) < 0;
    }
    return a.toDouble() < b.toDouble();
}

QList<int> QualitySortProxy::sourceRows() const {
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        rows.append(mapToSource(index(row, 0)).row());
    }
    return rows;
}

} // namespace pelarion::ui
