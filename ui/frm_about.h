#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace pelarion::ui {

// The About box: the program's icon, name and version, what it does, its authors and its web address.
// It is placed centred over the main window when it is created, and deletes itself when closed.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* mainWindow = nullptr);
    ~frmAbout() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load(const QWidget* mainWindow);
    void cmdOK_Click();

    QPushButton* cmdOK;
    QLabel* Bild1;
    QLabel* txtAbout1;
    QLabel* Bezeichnung1;
    QLabel* txtAbout2;
    QLabel* txtAbout3;
    QLabel* txtAbout4;
};

} // namespace pelarion::ui
