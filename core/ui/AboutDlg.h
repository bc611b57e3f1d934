#pragma once
// The about box (dialog 100), shown modally by the about command; its help button opens "help.doc".
#include "platform/ui/dialog.h"

class CAboutDlg : public platform::CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // Opens "help.doc" in the program folder with the desktop's opener; the box stays open and a failure
  // is not reported.
  void OnHelpButton();
};
