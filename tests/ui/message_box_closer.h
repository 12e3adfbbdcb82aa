#pragma once

#include <QBasicTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

namespace pelarion::test {

// What a message box showed.
struct MessageBoxRecord {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
};

// While it lives, closes every modal message box that comes up (also inside its exec() loop) with the
// given answer, and records what each one showed. Create it before the action that opens the box.
class MessageBoxCloser : public QObject {
    Q_OBJECT
public:
    explicit MessageBoxCloser(QMessageBox::StandardButton answer = QMessageBox::Ok,
                              QObject* parent = nullptr);
    ~MessageBoxCloser() override;

    // The boxes closed so far, oldest first.
    const QList<MessageBoxRecord>& Boxes() const { return m_boxes; }
    // The answer for the boxes still to come.
    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    QMessageBox::StandardButton m_answer;
    QList<MessageBoxRecord> m_boxes;
    QPointer<QMessageBox> m_lastClosed;
};

} // namespace pelarion::test
