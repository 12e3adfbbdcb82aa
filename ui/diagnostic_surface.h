#pragma once

#include <QStringList>
#include <QWidget>

namespace pelarion::ui {

// The main window's own surface behind the result box. Diagnostic lines are printed on it one below
// the other from its top-left corner; they are kept for the life of the window, so they come back
// whenever it is repainted (after being covered, after a resize) and are never cleared.
class DiagnosticSurface : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticSurface(QWidget* parent = nullptr);
    ~DiagnosticSurface() override;

    // Prints one line at the print position, in the surface's font and foreground colour, without
    // filling its background, and moves the print position one line down. It shows at the next paint.
    void printLine(const QString& text);

    // Height of one printed line in pixels.
    int lineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lines;
};

} // namespace pelarion::ui
