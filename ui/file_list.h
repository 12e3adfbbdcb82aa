#pragma once

#include <QListWidget>
#include <QString>

namespace pelarion::ui {

// The file list of the file selection dialog: the WAV files of one folder, by name without the folder,
// in natural order; several can be selected with Shift and Ctrl.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);
    ~FileList() override;

    QString path() const { return m_path; }
    // Lists the WAV files of a folder, with nothing selected. A folder that cannot be read lists nothing.
    void setPath(const QString& folder);

    // The full path of entry `row`.
    QString fullPath(int row) const;

private:
    QString m_path;
};

} // namespace pelarion::ui
