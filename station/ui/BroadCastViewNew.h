#pragma once
// The class broadcast relay panel (template 375, "广播管理", in its child frame): one row per relay channel 1 to
// 16 with the channel's label from "Controler.ini", a lamp, and the buttons "打开" and "关闭", which switch the
// channel's coil (row i, coil i - 1) on the controller at the application's controller address as it is at that
// press, and then show the coil states the controller reports. The lamps show "off" when the window opens: the
// relays are not read before the first press, and a relay switched elsewhere shows only after the next press.
// The driver's exports are looked up at every press; failures are logged, never shown.
//
// The ribbon keeps the panel's command disabled; `openwindow broadcast` opens it by hand.
#include <QPixmap>
#include <array>

#include "platform/ui/formview.h"

class CBroadCastViewNew : public platform::CFormView {
 public:
  static constexpr int kRows = 16;
  // The four controls of a row, in the order of their ids.
  enum RowControl : int { kLabel, kLamp, kOpen, kClose };
  static constexpr int ControlId(int row, RowControl control) { return 22464 + 4 * (row - 1) + control; }
  static constexpr int kLampOffBitmap = 373;
  static constexpr int kLampOnBitmap = 374;

  explicit CBroadCastViewNew(QWidget* parent = nullptr);

  // The 32 buttons, ids 22466 to 22527: "打开" of row i switches coil i - 1 on, "关闭" off; then RefreshLamps.
  void OnRelayButton(int id);
  // Switches one coil through the driver's SetCoil: 0 when it answered 0; otherwise (also without the export)
  // logs "设置继电器操作失败" and returns 1.
  int SetCoilChecked(int address, int coil, int value);
  // Reads the sixteen coils with GetCoil and shows each in its lamp. Without GetCoil, or when the controller
  // could not be read, the lamps stay as they are: they never show a state the controller did not report.
  // A bit that BitValueOfInt cannot tell (no such export) logs "解析状态失败" and shows "off".
  void RefreshLamps();

  bool LampIsOn(int row) const { return m_lampOn[size_t(row - 1)]; }

 protected:
  void OnInitialUpdate() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSize();
  void ShowLamp(int row, bool on);

  QPixmap m_bmpOn;
  QPixmap m_bmpOff;
  std::array<bool, kRows> m_lampOn{};
};
