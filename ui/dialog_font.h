#pragma once

#include <QFont>
#include <QStringList>

namespace pelarion::ui {

// The sans serif the windows are designed for. Where it is not installed, the list falls back to
// fonts of about the same width, and last to the system's own sans serif.
inline QFont dialogFont(double pointSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace pelarion::ui
