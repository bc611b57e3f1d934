#include "core/ui/DocTemplates.h"

#include <QLabel>
#include <QMdiArea>
#include <algorithm>
#include <memory>
#include <vector>

#include "cloud/ui/DlgLogin.h"
#include "core/ui/AboutDlg.h"
#include "core/ui/ChildFrm.h"
#include "core/ui/MainFrm.h"
#include "platform/appfolder.h"
#include "platform/ui/controls.h"
#include "platform/ui/shellopen.h"
#include "records/CardMngViews.h"
#include "records/CardReportView.h"
#include "records/ClassMngView.h"
#include "records/StuMngView.h"
#include "records/TeacherMngView.h"
#include "station/ui/BroadCastViewNew.h"
#include "station/ui/TeCherKQMngView.h"
#include "station/ui/TovraneView.h"

void CDocument::SetTitle(const QString& title) {
  m_strTitle = title;
  emit TitleChanged(title);
}

namespace {

// The view of a module whose window arrives with its own work.
QWidget* MakeNotBuiltView(QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("此窗口尚未建成。"), parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

std::vector<std::unique_ptr<CDocTemplate>> g_templates;
QMap<QString, QStringList> g_contextMenus;

}  // namespace

CDocument* CDocTemplate::OpenDocumentFile(QMdiArea* area) {
  if (!area) return nullptr;
  auto* document = new CDocument(this);
  auto* holder = new QWidget;  // the view's parent until the frame takes it
  QWidget* view = (m_makeView ? m_makeView : MakeNotBuiltView)(holder);
  if (!view) {
    delete holder;
    delete document;
    return nullptr;
  }
  auto* frame = new CChildFrame(document, view);
  delete holder;
  QIcon icon(platform::IconResource(m_nResourceId));
  frame->setWindowIcon(icon.isNull() ? QIcon(platform::IconResource(128)) : icon);
  area->addSubWindow(frame);
  frame->show();
  m_docs.removeAll(nullptr);
  m_docs.append(document);
  return document;
}

CDocument* CDocTemplate::GetFirstDoc() const {
  for (const auto& doc : m_docs)
    if (doc) return doc;
  return nullptr;
}

// Order of registration; the resource id also names the windows' icon. A row without a view opens a window that
// says it is not built yet: those views arrive with their own work.
const QList<ModuleTemplate> kModuleTemplates = {
    {364, &CTovraneApp::m_pTplCardMng, &MakeView<CCardMngView>},          // card registrations
    {370, &CTovraneApp::m_pTplTeCherCardMng, &MakeView<CTeCherCardMngView>},  // staff cards
    {361, &CTovraneApp::m_pTplTeCherKQMng, &MakeView<CTeCherKQMngView>},  // staff attendance history
    {360, &CTovraneApp::m_pTplHandoverRecords, &MakeView<CTovraneView>},  // handover history
    {362, &CTovraneApp::m_pTplFamilyMng, &MakeView<CFamilyMngView>},      // parent cards
    {363, &CTovraneApp::m_pTplTeacherMng, &MakeView<CTeacherMngView>},    // staff
    {366, &CTovraneApp::m_pTplClassMng, &MakeView<CClassMngView>},        // grades and classes
    {365, &CTovraneApp::m_pTplStuMng, &MakeView<CStuMngView>},            // students
    {375, &CTovraneApp::m_pTplBroadCastMng, &MakeView<CBroadCastViewNew>},  // broadcast relay panel
    {375, &CTovraneApp::m_pTplBrowser, {}},                               // web page; no command opens it
};

// The window shows the title, which differs from the ribbon caption for 32784, 32785, 32790, 32786 and 60001.
const QList<ModuleCommand> kModuleCommands = {
    {32775, &CTovraneApp::m_pTplClassMng, "班级管理"},        {32783, &CTovraneApp::m_pTplStuMng, "学生管理"},
    {32784, &CTovraneApp::m_pTplTeacherMng, "教师管理"},      {32785, &CTovraneApp::m_pTplFamilyMng, "家长配卡"},
    {32789, &CTovraneApp::m_pTplHandoverRecords, "安全交接"}, {32790, &CTovraneApp::m_pTplTeCherKQMng, "教师考勤"},
    {32786, &CTovraneApp::m_pTplTeCherCardMng, "教师配卡"},   {32793, &CTovraneApp::m_pTplCardMng, "智能卡"},
    {60001, &CTovraneApp::m_pTplBroadCastMng, "广播管理"},
};

bool RegisterDocTemplates() {
  g_templates.clear();
  for (const ModuleTemplate& row : kModuleTemplates) {
    g_templates.push_back(std::make_unique<CDocTemplate>(row.resourceId, row.makeView));
    theApp.*row.member = g_templates.back().get();
  }
  return true;
}

void CTovraneApp::OpenModuleCommand(int commandId) {
  const auto command = std::find_if(kModuleCommands.begin(), kModuleCommands.end(),
                                    [commandId](const ModuleCommand& c) { return c.commandId == commandId; });
  if (command == kModuleCommands.end()) return;
  if (!LogIn()) return;
  OpenModuleDocument(this->*command->member, QString::fromUtf8(command->title));
}

bool CTovraneApp::LogIn() {
  if (m_bLoggedIn) return true;
  CDlgLogin dlg;
  // Only an explicit successful login opens a module: any other end, also a dialog that could not be shown,
  // counts as cancelled and the next command asks again.
  if (dlg.DoModal() != platform::IDOK) return false;
  m_bLoggedIn = TRUE;
  return true;
}

bool CTovraneApp::OpenModuleDocument(CDocTemplate* docTemplate, const QString& title) {
  if (!docTemplate) return false;
  CDocument* document = docTemplate->GetFirstDoc();
  // An open window is only re-titled: neither activated nor duplicated.
  if (!document)
    document = docTemplate->OpenDocumentFile(m_pMainWnd ? static_cast<CMainFrame*>(m_pMainWnd)->MdiArea() : nullptr);
  if (!document) return false;
  document->SetTitle(title);
  return true;
}

void CTovraneApp::OnDatabaseConfig() { platform::ShellOpenDocument(platform::AppFolder() + "Linkdatabase.udl"); }

void CTovraneApp::ShowAboutBox() {
  CAboutDlg dlg(m_pMainWnd);
  dlg.DoModal();
}

const QMap<QString, QStringList>& RegisteredContextMenus() { return g_contextMenus; }

BOOL CTovraneApp::PreLoadState() {
  // No window shows them; they are kept under their names as the context-menu manager keeps them.
  auto& menus = g_contextMenus;
  menus[QStringLiteral("编辑")] = {QStringLiteral("剪切(&T)\tCtrl+X"), QStringLiteral("复制(&C)\tCtrl+C"),
                                   QStringLiteral("粘贴(&P)\tCtrl+V")};
  menus[QStringLiteral("资源管理器")] = {QStringLiteral("打开(&O)"),         QStringLiteral("打开方式(&W)...."),
                                         QStringLiteral("编译(&C)"),         QStringLiteral("剪切(&T)\tCtrl+X"),
                                         QStringLiteral("复制(&C)\tCtrl+C"), QStringLiteral("删除(&R)"),
                                         QStringLiteral("属性(&P)...")};
  return TRUE;
}
