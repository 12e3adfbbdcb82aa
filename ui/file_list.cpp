#include "file_list.h"

#include "system_paths.h"

namespace pelarion::ui {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

FileList::~FileList() = default;

void FileList::setPath(const QString& folder) {
    FolderListing listing;
    QString why;
    clear();
    if (readFolder(folder, listing, why)) {
        addItems(listing.wavFiles);
    }
    m_path = folder;
}

QString FileList::fullPath(int row) const {
    return joinPath(m_path, item(row)->text());
}

} // namespace pelarion::ui
