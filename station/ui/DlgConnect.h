#pragma once
// "设备连接" (dialog 331): the operator chooses the card reader's port and speed and the relay controller's port
// and address, and connects or disconnects either device. Every choice is written to "Quorbel.ini" at once, for
// the next start; the controller address also takes effect at once for the whole program. Connecting and
// disconnecting are requests to device workers, whose message boxes report the outcome.
//
// Modeless and owning itself: the device command creates a new one on every click, owned by the main frame,
//   auto* dlg = new CDlgConnect(frame); dlg->Create(); dlg->ShowWindow(SW_SHOW); dlg->CenterWindow();
// and it deletes itself when it closes ("关闭", Escape or the close box). Requests already made go on in their
// workers.
#include <QString>

#include "platform/ui/dialog.h"

class CDlgConnect : public platform::CDialog {
 public:
  static constexpr int IDD = 331;
  enum ControlId : int {
    IDC_COM1 = 1081,
    IDC_COM2 = 1082,
    IDC_COM3 = 1083,
    IDC_COM4 = 10840,
    IDC_READER_CONNECT = 1085,
    IDC_READER_DISCONNECT = 1086,
    IDC_BAUD = 1087,
    IDC_CLOSE = 1110,
    IDC_CTRL_PORT = 1111,
    IDC_CTRL_ADDR = 1112,
    IDC_CTRL_CONNECT = 11014,
    IDC_CTRL_DISCONNECT = 11022,
  };
  static constexpr int kReaderPortIds[] = {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4};

  explicit CDlgConnect(QWidget* parent = nullptr);

  // The speed of the speed list's entry at `index` (its place in config::kReaderSpeeds); 9600 for any other
  // index, also -1 (none chosen).
  static int BaudFromIndex(int index);

  // What the next request carries: the checked port's index (-1 with none), the speed and the controller port
  // (1..4).
  int ReaderPort() const { return CheckedReaderPort(); }
  int Baud() const { return m_nBaud; }
  int ControllerPort() const { return m_nCtrlPort; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { deleteLater(); }

 private:
  void OnBaudChanged();
  void OnReaderPortClicked();
  void OnControllerPortChanged();
  void OnControllerAddressChanged();
  void OnReaderConnect();
  void OnReaderDisconnect();
  void OnControllerConnect();
  void OnControllerDisconnect();
  int CheckedReaderPort() const;
  // Fills a list with `texts`, shows `shown` in its edit field and selects the entry equal to `saved` (none
  // when no entry is); returns the selected position or -1.
  template <size_t N>
  int FillList(int id, const char* const (&texts)[N], const QString& shown, const QString& saved);

  QString m_strIniPath;
  int m_nBaud = 9600;
  int m_nCtrlPort = 1;
};
