#include "diagnostic_surface.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace pelarion::ui {

DiagnosticSurface::DiagnosticSurface(QWidget* parent) : QWidget(parent) {}

DiagnosticSurface::~DiagnosticSurface() = default;

int DiagnosticSurface::lineHeight() const {
    return std::max(1, fontMetrics().height());
}

void DiagnosticSurface::printLine(const QString& text) {
    const qint64 top = static_cast<qint64>(m_lines.size()) * lineHeight();
    m_lines.append(text);
    // A line below the visible part of the surface shows only once the window is made taller.
    if (top < height()) {
        update(QRect(0, static_cast<int>(top), width(), lineHeight()));
    }
}

void DiagnosticSurface::paintEvent(QPaintEvent* event) {
    if (m_lines.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    // Only the lines that reach into the area to be painted.
    const QRect area = event->rect();
    const qsizetype first = std::max(0, area.top() / height);
    const qsizetype last = std::min<qsizetype>(m_lines.size() - 1, area.bottom() / height);
    for (qsizetype i = first; i <= last; ++i) {
        painter.drawText(0, static_cast<int>(i) * height + ascent, m_lines.at(i));
    }
}

} // namespace pelarion::ui
