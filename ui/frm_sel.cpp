#include "frm_sel.h"

frmSel::frmSel(pelarion::AnalysisState& state, pelarion::ResultView& view, QWidget* parent)
    : QDialog(parent), m_state(state), m_view(view) {
    setObjectName(QStringLiteral("frmSel"));
    setWindowTitle(QStringLiteral("Select WAV-file"));
}

frmSel::~frmSel() = default;
