#pragma once
// Fennork, the updater: the program is its one modal dialog, and ends when the dialog has ended.
#include <QWidget>

inline constexpr char kFennorkVersion[] = "2.0.0.0";
inline constexpr char kFennorkDescription[] = "系统自动升级";

class CFennorkApp {
 public:
  // Runs the updater's dialog modally and returns false, so that the program ends with it.
  bool InitInstance();

  QWidget* m_pMainWnd = nullptr;
};
