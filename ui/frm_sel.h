#pragma once

#include <QDialog>

class QListWidgetItem;
class QPushButton;

namespace pelarion {
struct AnalysisState;
class ResultView;
} // namespace pelarion

namespace pelarion::ui {

class DirList;
class DriveList;
class FileList;

// The file selection dialog: drive, folder and file lists; OK analyses the chosen files.
// While it is open, the process's current directory is the folder it shows, and a new dialog starts
// there (in the program's folder until the first analysis has started). It deletes itself when closed.
class frmSel : public QDialog {
    Q_OBJECT
public:
    explicit frmSel(AnalysisState& state, ResultView& view, QWidget* parent = nullptr);
    ~frmSel() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void openDir1Entry(QListWidgetItem* item);
    void File1_DblClick();
    void cmdDisp_Click();
    void cmdEsc_Click();

    // Shows a folder in the directory list and runs Dir1_Change when the folder changes. A folder that
    // cannot be read is reported and nothing changes.
    bool setDir1Path(const QString& folder);
    void showFailure(const QString& text);

    AnalysisState& m_state;
    ResultView& m_view;

    QPushButton* cmdDisp;
    QPushButton* cmdEsc;
    DriveList* Drive1;
    DirList* Dir1;
    FileList* File1;
};

} // namespace pelarion::ui
