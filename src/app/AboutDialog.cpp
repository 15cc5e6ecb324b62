#include "app/AboutDialog.h"

#include "res/resource.h"

namespace {
constexpr const char* kHomePage = "https://solvaret.example.org/";
}

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT, nullptr), m_strHomePage(kHomePage) {}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_HOME_PAGE, m_strHomePage);
}
