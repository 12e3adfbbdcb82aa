#pragma once

#include <QListWidget>
#include <QString>

namespace pelarion::ui {

// The directory list of the file selection dialog: the chain of folders from a drive's root down to the
// shown folder, each one step further indented, then the shown folder's subfolders. The shown folder is
// the current entry. Double-clicking an entry is how the user opens it; the dialog does the opening.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);
    ~DirList() override;

    // The full path of the shown folder; it ends with a separator only at a root.
    QString path() const { return m_path; }

    // Shows a folder that lies on the drive with the given root. When the folder cannot be read, the
    // list stays as it was and `why` gives the reason.
    bool setPath(const QString& folder, const QString& driveRoot, QString& why);

    // The full path of the folder an entry stands for.
    static QString entryPath(const QListWidgetItem* item);

private:
    QString m_path;
};

} // namespace pelarion::ui
