#include "station/ui/BroadCastViewNew.h"

#include <QLabel>
#include <QResizeEvent>

#include "core/Config.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/dynlib.h"
#include "platform/ui/controls.h"

namespace {

using Panel = CBroadCastViewNew;

// Where the controls of row i sit, in pixels of the view, by the row's column (i - 1) / 4 and line (i - 1) % 4;
// fixed, not scaled with the window.
struct Placement {
  int x[4];
  int y[4];
  int width, height;
};
constexpr Placement kPlacements[] = {
    {{20, 320, 620, 915}, {40, 95, 145, 195}, 80, 20},    // label
    {{110, 410, 705, 1005}, {35, 86, 136, 186}, 34, 34},  // lamp
    {{150, 450, 745, 1045}, {35, 85, 135, 185}, 80, 35},  // open button
    {{231, 531, 826, 1126}, {35, 85, 135, 185}, 80, 35},  // close button
};

platform::ControlTemplate Control(const char* kind, int id, const QString& text, bool centred = false) {
  platform::ControlTemplate c;
  c.kind = QString::fromLatin1(kind);
  c.id = id;
  c.text = text;
  if (centred) c.styles.insert(QStringLiteral("center"));
  return c;
}

// The sixteen rows by one rule: a centred label with the channel's name, a centred lamp, "打开" and "关闭". The
// template's own font is the default GUI font; the view places the controls whenever it is resized.
platform::DialogTemplate PanelTemplate() {
  platform::DialogTemplate t;
  t.id = 375;
  t.size = QSize(804, 142);  // the rows' extent in dialog units
  const QString iniPath = theApp.m_strCtrlIniPath;
  for (int row = 1; row <= Panel::kRows; ++row) {
    t.controls << Control("static", Panel::ControlId(row, Panel::kLabel),
                          config::Read(config::ClassNameKey(row), iniPath), true)
               << Control("static", Panel::ControlId(row, Panel::kLamp), QString(), true)
               << Control("button", Panel::ControlId(row, Panel::kOpen), QStringLiteral("打开"))
               << Control("button", Panel::ControlId(row, Panel::kClose), QStringLiteral("关闭"));
  }
  return t;
}

}  // namespace

CBroadCastViewNew::CBroadCastViewNew(QWidget* parent) : CFormView(PanelTemplate(), parent) {
  for (int row = 1; row <= kRows; ++row) {
    for (RowControl button : {kOpen, kClose}) {
      const int id = ControlId(row, button);
      MapControl(id, platform::BN_CLICKED, [this, id] { OnRelayButton(id); });
    }
  }
}

void CBroadCastViewNew::OnInitialUpdate() {
  setMinimumSize(0, 0);  // placed by pixels, not by the window's size
  m_bmpOn = QPixmap(platform::BitmapResource(kLampOnBitmap));
  m_bmpOff = QPixmap(platform::BitmapResource(kLampOffBitmap));
  for (int row = 1; row <= kRows; ++row) {
    if (auto* lamp = DlgItem<QLabel>(ControlId(row, kLamp))) lamp->setAlignment(Qt::AlignCenter);
    ShowLamp(row, false);
  }
  OnSize();
}

void CBroadCastViewNew::resizeEvent(QResizeEvent* event) {
  CFormView::resizeEvent(event);
  OnSize();
}

void CBroadCastViewNew::OnSize() {
  for (int row = 1; row <= kRows; ++row) {
    const int column = (row - 1) / 4, line = (row - 1) % 4;
    for (int control = kLabel; control <= kClose; ++control) {
      const Placement& p = kPlacements[control];
      if (QWidget* w = GetDlgItem(ControlId(row, RowControl(control))))
        w->setGeometry(p.x[column], p.y[line], p.width, p.height);
    }
  }
}

void CBroadCastViewNew::OnRelayButton(int id) {
  const int offset = id - ControlId(1, kOpen);
  const int row = offset / 4 + 1;
  SetCoilChecked(theApp.m_nCtrlAddr, row - 1, offset % 4 == 0 ? 1 : 0);  // the result only decides the log line
  RefreshLamps();
}

int CBroadCastViewNew::SetCoilChecked(int address, int coil, int value) {
  theApp.m_pfnSetCoil = platform::GetProc<SetCoilFn>(theApp.m_hCtrlDll, "SetCoil");
  if (theApp.m_pfnSetCoil && theApp.m_pfnSetCoil(address, coil, value) == 0) return 0;
  SuperLog::Write(1, QStringLiteral("设置继电器操作失败"));
  return 1;
}

void CBroadCastViewNew::RefreshLamps() {
  theApp.m_pfnGetCoil = platform::GetProc<GetCoilFn>(theApp.m_hCtrlDll, "GetCoil");
  if (!theApp.m_pfnGetCoil) return;
  const int coils = theApp.m_pfnGetCoil(theApp.m_nCtrlAddr, 0, kRows);
  // -1 is the driver's "could not read"; taken as a mask it would light every lamp.
  if (coils < 0) return;
  for (int coil = 0; coil < kRows; ++coil) {
    theApp.m_pfnBitValueOfInt = platform::GetProc<BitValueOfIntFn>(theApp.m_hCtrlDll, "BitValueOfInt");
    if (!theApp.m_pfnBitValueOfInt) {
      SuperLog::Write(1, QStringLiteral("解析状态失败"));
      ShowLamp(coil + 1, false);
      continue;
    }
    ShowLamp(coil + 1, theApp.m_pfnBitValueOfInt(coils, coil) != 0);
  }
}

void CBroadCastViewNew::ShowLamp(int row, bool on) {
  m_lampOn[size_t(row - 1)] = on;
  if (auto* lamp = DlgItem<QLabel>(ControlId(row, kLamp))) lamp->setPixmap(on ? m_bmpOn : m_bmpOff);
}
