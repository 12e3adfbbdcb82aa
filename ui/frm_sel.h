#pragma once

#include <QDialog>

namespace pelarion {
struct AnalysisState;
class ResultView;
} // namespace pelarion

// The file selection dialog: drive, folder and file lists; OK analyses the chosen files.
class frmSel : public QDialog {
    Q_OBJECT
public:
    explicit frmSel(pelarion::AnalysisState& state, pelarion::ResultView& view, QWidget* parent = nullptr);
    ~frmSel() override;

private:
    pelarion::AnalysisState& m_state;
    pelarion::ResultView& m_view;
};
