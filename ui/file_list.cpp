#include "file_list.h"

#include "folder_listing.h"

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

FileList::~FileList() = default;

void FileList::setPath(const QString& folder) {
    FolderListing listing;
    QString why;
    clear();
    if (ReadFolder(folder, listing, why)) {
        addItems(listing.WavFiles);
    }
    m_path = folder;
}

QString FileList::fullPath(int row) const {
    return JoinPath(m_path, item(row)->text());
}
