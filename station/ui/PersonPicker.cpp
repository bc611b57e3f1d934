#include "station/ui/PersonPicker.h"

#include <QImage>
#include <QPixmap>

#include "core/TovraneApp.h"
#include "core/ui/XTreeCtrl.h"
#include "station/ui/CardWindow.h"
#include "station/ui/DlgFamilyInfo.h"
#include "station/ui/DlgTCherCardInfo.h"

using namespace platform;

namespace {

constexpr int kItemImagesBitmap = 325;
const QColor kTreeBackground(220, 200, 220);

// The two 16-pixel images of the bitmap, white being transparent: image 0 for an item, image 1 when selected.
QIcon ItemImages() {
  const QImage strip(BitmapResource(kItemImagesBitmap));
  QIcon icon;
  for (int image : {0, 1}) {
    QPixmap pixmap = QPixmap::fromImage(strip.copy(image * 16, 0, 16, 16));
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    icon.addPixmap(pixmap, image == 0 ? QIcon::Normal : QIcon::Selected);
  }
  return icon;
}

}  // namespace

const PickerKind CDlgStuSel::kKind{
    323,
    1061,
    nullptr,
    "请选择学生.",
    "学号",
    WM_FAMILYDLG_SET_STUDENT,
    WM_FAMILYVIEW_STUDENT_PICKED,
    [] { return static_cast<CardWindow*>(ActiveCardWindow<ParentCardWindow>()); },
    false,
    "select * from Class where GradeCode in (select gradecode from Grade where GradeName like ?)",
    "select StuNo, StuName from Tab_StudentInfo where Classcode = ?",
    true,
};

const PickerKind CDlgTCherSel::kKind{
    328,
    1076,
    "教师选择",
    "请选择老师.",
    "工号",
    WM_TCARDDLG_SET_TEACHER,
    WM_TCARDVIEW_TEACHER_PICKED,
    [] { return static_cast<CardWindow*>(ActiveCardWindow<StaffCardWindow>()); },
    true,
    "select * from Class where GradeCode in (select gradecode from Grade where GradeName = ?)",
    "select wkNo, wkName from Tab_TeacherInfo where Classcode like ?",
    false,
};

CDlgPersonSel::CDlgPersonSel(const PickerKind& kind) : CDialog(kind.dialogId, theApp.m_pMainWnd), m_kind(kind) {
  RegisterSelectionTreeControl();  // the template's tree is the selection tree
  MapControl(IDOK, BN_CLICKED, [this] { OnSelect(); });
}

CXTreeCtrl* CDlgPersonSel::Tree() const { return DlgItem<CXTreeCtrl>(m_kind.treeId); }

bool CDlgPersonSel::OnInitDialog() {
  CXTreeCtrl* tree = Tree();
  if (!tree) return true;
  m_itemImages = ItemImages();
  tree->setIconSize(QSize(16, 16));
  QPalette palette = tree->palette();
  palette.setColor(QPalette::Base, kTreeBackground);
  tree->setPalette(palette);
  tree->setRootIsDecorated(true);  // buttons and lines at the root
  FillTree(*theApp.m_adoConn);
  return true;
}

void CDlgPersonSel::Show(CWnd* opener) {
  ShowWindow(SW_SHOW);
  CenterWindow();
  if (m_kind.title) SetWindowText(QString::fromUtf8(m_kind.title));
  if (opener) {
    m_pOpener = opener->GetSafeWidget();
    m_pOpenerWnd = opener;
    m_strPickMode = QString::fromUtf8(m_kind.pickMode);
  }
}

// Recordsets are read whole, so the inner queries leave the outer walks alone. A query that fails shows the
// database's text; the tree keeps what was filled up to it.
void CDlgPersonSel::FillTree(ADOConn& db) {
  CXTreeCtrl* tree = Tree();
  auto add = [this](QTreeWidgetItem* item, const QString& label) {
    item->setText(0, label);
    item->setIcon(0, m_itemImages);
    return item;
  };
  auto text = [this](const AdoValue& v) { return m_kind.leaveOutEmpty ? v.toString().trimmed() : v.toString(); };
  AdoRecordsetPtr grades = db.OpenQuery(QStringLiteral("select * from Grade"));
  platform::ShowBoxes(grades->Errors());
  if (!grades->IsOpen()) return;
  for (; !grades->IsEOF(); grades->MoveNext()) {
    const AdoValue gradeName = grades->GetCollect(QStringLiteral("GradeName"));
    if (m_kind.leaveOutEmpty && gradeName.toString().isEmpty()) continue;
    QTreeWidgetItem* gradeItem = add(new QTreeWidgetItem(tree), gradeName.toString());
    AdoRecordsetPtr classes = db.OpenQuery(QString::fromUtf8(m_kind.classesOfGrade), {gradeName});
    platform::ShowBoxes(classes->Errors());
    if (!classes->IsOpen()) return;
    for (; !classes->IsEOF(); classes->MoveNext()) {
      AdoValue code = classes->GetCollect(QStringLiteral("ClassCode"));
      if (m_kind.leaveOutEmpty) {
        code = code.toString().trimmed();
        if (code.toString().isEmpty()) continue;
      }
      QTreeWidgetItem* classItem =
          add(new QTreeWidgetItem(gradeItem), text(classes->GetCollect(QStringLiteral("ClassName"))));
      AdoRecordsetPtr people = db.OpenQuery(QString::fromUtf8(m_kind.peopleOfClass), {code});
      platform::ShowBoxes(people->Errors());
      if (!people->IsOpen()) return;
      for (; !people->IsEOF(); people->MoveNext())
        add(new QTreeWidgetItem(classItem), text(people->GetCollect(1)) + u'(' + text(people->GetCollect(0)) + u')');
    }
  }
}

void CDlgPersonSel::OnSelect() {
  CXTreeCtrl* tree = Tree();
  const QString label = tree ? tree->m_strSelectedText : QString();
  if (label.isEmpty()) {
    MessageBox(this, QString::fromUtf8(m_kind.noPickText));
    return;
  }
  if (!m_strPickMode.isEmpty()) {
    // A card dialog opened the picker: the pick is its alone, whatever the card window's mode.
    if (m_pOpener) {
      m_pOpenerWnd->SendMessage(m_kind.dialogMessage, reinterpret_cast<WPARAM>(&label), 0);
      HandOver();
      return;
    }
  } else if (CardWindow* window = m_kind.activeWindow(); window && window->CardWindowMode() == QStringLiteral("查询")) {
    if (CWnd* wnd = CardWindowWnd(window)) wnd->SendMessage(m_kind.windowMessage, reinterpret_cast<WPARAM>(&label), 0);
    HandOver();
    return;
  }
  if (m_kind.hideWithoutRoute) {
    tree->m_strSelectedText.clear();  // dropped without a message
    OnOK();
  }
}

void CDlgPersonSel::HandOver() {
  MessageBox(this, QStringLiteral("选择成功"));
  if (CXTreeCtrl* tree = Tree()) tree->m_strSelectedText.clear();
  OnOK();
}

void CDlgPersonSel::OnOK() {
  CDialog::OnOK();
  deleteLater();  // never shown again: every "..." opens a new picker
}

void CDlgPersonSel::OnCancel() {
  CDialog::OnCancel();
  deleteLater();
}
