#include "dir_list.h"

#include "system_paths.h"

#include <QDir>
#include <QStyle>
#include <QStyledItemDelegate>

namespace pelarion::ui {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// Indents each entry by its depth in the folder tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(option, index);
        return size;
    }

private:
    static int indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
        return index.data(DepthRole).toInt() * option.fontMetrics.averageCharWidth() * 2;
    }
};

// The folders from the root down to `folder`, as full paths; just the root when the folder does not
// lie below it.
QStringList folderChain(const QString& root, const QString& folder) {
    QStringList chain{root};
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (folder == root || !folder.startsWith(prefix)) {
        return chain;
    }
    QString path = root;
    for (const QString& name : folder.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = QDir::fromNativeSeparators(joinPath(path, name));
        chain.append(path);
    }
    return chain;
}

} // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

DirList::~DirList() = default;

bool DirList::setPath(const QString& folder, const QString& driveRoot, QString& why) {
    FolderListing listing;
    if (!readFolder(folder, listing, why)) {
        return false;
    }
    const QStringList chain = folderChain(driveRoot, folder);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    clear();
    QListWidgetItem* shown = nullptr;
    for (qsizetype depth = 0; depth < chain.size(); ++depth) {
        const QString& path = chain[depth];
        const QString text = depth == 0 ? QDir::toNativeSeparators(path) : path.section(QLatin1Char('/'), -1);
        shown = new QListWidgetItem(openIcon, text, this);
        shown->setData(PathRole, path);
        shown->setData(DepthRole, static_cast<int>(depth));
    }
    for (const QString& name : listing.folders) {
        auto* item = new QListWidgetItem(closedIcon, name, this);
        item->setData(PathRole, QDir::fromNativeSeparators(joinPath(folder, name)));
        item->setData(DepthRole, static_cast<int>(chain.size()));
    }
    setCurrentItem(shown);
    scrollToItem(shown);
    m_path = folder;
    return true;
}

QString DirList::entryPath(const QListWidgetItem* item) {
    return item != nullptr ? item->data(PathRole).toString() : QString();
}

} // namespace pelarion::ui
