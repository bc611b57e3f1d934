/*
 * Wires the about box's help button to opening a document through the desktop.
 */
#include "core/ui/AboutDlg.h"

#include "platform/appfolder.h"
#include "platform/ui/shellopen.h"

namespace {
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_HELP_BUTTON = 11012;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent) {
  MapControl(IDC_HELP_BUTTON, platform::BN_CLICKED, [this] { OnHelpButton(); });
}

// The name is appended directly, so AppFolder() has to end with a separator.
void CAboutDlg::OnHelpButton() { platform::ShellOpenDocument(platform::AppFolder() + "help.doc"); }
