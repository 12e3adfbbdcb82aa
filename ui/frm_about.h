#pragma once

#include <QDialog>

// The About box, placed centred over the main window when it is loaded.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* mainWindow = nullptr);
    ~frmAbout() override;
};
