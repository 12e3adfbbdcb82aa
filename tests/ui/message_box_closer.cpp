#include "message_box_closer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimerEvent>

namespace pelarion::test {

MessageBoxCloser::MessageBoxCloser(QMessageBox::StandardButton answer, QObject* parent)
    : QObject(parent), m_answer(answer) {
    m_timer.start(20, this);
}

MessageBoxCloser::~MessageBoxCloser() = default;

void MessageBoxCloser::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == m_lastClosed || !box->isVisible()) {
        return;
    }
    m_lastClosed = box;
    m_boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    if (QAbstractButton* button = box->button(m_answer)) {
        button->click();
    } else {
        box->reject();
    }
}

} // namespace pelarion::test
