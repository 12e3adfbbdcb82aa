#include "graph_pictures.h"

#include <QImageWriter>
#include <QSaveFile>

namespace pelarion::render {

bool SavePng(const QImage& image, const QString& path, QString& error) {
    // A temporary file beside the target, renamed over it only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace pelarion::render
