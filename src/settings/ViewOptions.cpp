// The drill view's Options command.
#include "drill/SolvaretView.h"
#include "settings/OptionsDialog.h"

void CSolvaretView::OnOptions() {
    COptionsDialog dlg;
    dlg.DoModal();
    // Whichever button closed it, take up what is stored now.
    LoadSettings();
}
