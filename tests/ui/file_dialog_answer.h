#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <utility>

namespace pelarion::test {

// While it lives, answers the file dialog that comes up as a user would: types name into its file name
// box and accepts it. Keeps the name the dialog offered before. Create it before the action that opens
// the dialog.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString name) : m_name(std::move(name)) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit =
                dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (edit != nullptr && edit->text() != m_name) {
                if (!m_answered) {
                    m_offered = edit->text();
                    m_answered = true;
                }
                edit->setText(m_name);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        m_timer.start(20);
    }

    // The name in the file name box when the dialog came up.
    const QString& Offered() const { return m_offered; }

private:
    QString m_name;
    QString m_offered;
    bool m_answered = false;
    QTimer m_timer;
};

} // namespace pelarion::test
