// The drill view's command for standard notation's choices.
#include "drill/SolvaretView.h"
#include "practice/notation/NotationDialog.h"

void CSolvaretView::OnNotation() {
    notation::CNotationDialog dlg;
    dlg.DoModal();
    // Whichever button closed it, take up what is stored now.
    LoadSettings();
}
