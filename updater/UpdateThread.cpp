#include "updater/UpdateThread.h"

#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "core/StationSettings.h"
#include "platform/appfolder.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "updater/ui/FennorkDlg.h"
#include "updater/UpdateAnswer.h"
#include "updater/UpdateNet.h"
#include "updater/UpdateSignature.h"

using namespace platform;

namespace {

const QString kBoxTitle = QStringLiteral("系统自动升级程序");
const QString kQuestion = QStringLiteral("发现新版本，升级需要退出本程序，是否继续？");
const QString kSuccess = QStringLiteral("升级成功，可启动程序进行工作了");
const QString kFailure = QStringLiteral("升级出错了...");
const QString kProgramName = QStringLiteral("Fennork");

std::string ReadAnsi(const config::TextKey& key, const std::string& path) {
  return GetPrivateProfileStringA(key.section, key.key, key.defaultValue, path);
}

// The main program, started directly from the program folder: no shell, no search path.
void StartMainProgram(const QString& folder, const std::string& processName) {
  if (!processName.empty()) QProcess::startDetached(folder + FromAnsi(processName), {});
}

class UpdateRun {
 public:
  explicit UpdateRun(CFennorkDlg* dialog) : dlg_(dialog) {}

  // Every path ends in one close, unless the dialog has ended already (then the program is ending).
  void Run() {
    try {
      Update();
    } catch (...) {  // an unexpected failure ends as an incomplete update does
      Fail();
    }
    if (Cancelled()) return;
    dlg_->SendMessage(WM_UPDATERDLG_SHOW, SW_HIDE);
    dlg_->SendMessage(WM_CLOSE);
  }

 private:
  bool Cancelled() const { return dlg_->Ending(); }
  int Box(const QString& text, const QString& caption, unsigned type) {
    return Cancelled() ? IDCANCEL : MessageBox(dlg_->GetSafeWidget(), text, caption, type);
  }

  void Update() {
    const QString folder = GetProgramFolder();
    const std::string ini = (folder + config::kMainIniName).toStdString();
    const std::string installed = ReadAnsi(config::kVer, ini);
    processName_ = ReadAnsi(config::kProcessName, ini);
    const auto& keyText = station_settings::kUpdatePublicKey;
    const EvpKey key = PublicKeyFromBase64(GetPrivateProfileStringA(
        keyText.section, keyText.key, keyText.defaultValue, (folder + station_settings::kFileName).toStdString()));
    // Without a server nothing is asked; without a usable key no file could pass, so nothing is offered.
    if (dlg_->m_strUpdateUrl.empty() || !key) return;
    const std::string text = HttpGetText(dlg_->m_strUpdateUrl, [this] { return Cancelled(); });
    if (text == kHttpError) return;
    const std::optional<UpdateAnswer> answer = ParseUpdateAnswer(text);
    if (!answer || answer->version == installed) return;
    if (Box(kQuestion, kBoxTitle, MB_OKCANCEL) != IDOK) return;

    stopped_ = KillProcessByName(processName_);
    dlg_->SendMessage(WM_UPDATERDLG_SHOW, SW_SHOW);
    // Every file is fetched and checked beside its target before any is installed, so that a file that fails
    // leaves the installation whole as it was; the version is recorded only then, so the update is offered again.
    if (std::any_of(answer->names.begin(), answer->names.end(), IsRefusedName)) return Fail();
    std::vector<std::unique_ptr<StagedFile>> staged;
    int position = 0;
    for (const std::string& name : answer->names) {
      const FileCheck check{key.get(), answer->version, name};
      staged.push_back(DownloadFile(answer->base + LocalName(name), folder + FromAnsi(LocalName(name)), check,
                                    [this] { return Cancelled(); }));
      if (Cancelled()) return;
      if (!staged.back()) return Fail();
      if (position < 100) {
        position += answer->step;
        dlg_->m_wndProgress.SetPos(position);
      }
    }
    for (const auto& file : staged)  // renames alone, which an Esc does not cut short: never half new
      if (!file->Install()) return Fail();
    if (!WritePrivateProfileStringA(config::kVer.section, config::kVer.key, answer->version, ini)) return Fail();
    if (Box(kSuccess, kBoxTitle, MB_OKCANCEL) == IDOK && !Cancelled()) StartMainProgram(folder, processName_);
  }

  // An incomplete or failed update: said so, and the main program that was stopped for it runs again.
  void Fail() {
    Box(kFailure, kProgramName, MB_OK);
    if (stopped_ && !Cancelled()) StartMainProgram(GetProgramFolder(), processName_);
  }

  CFennorkDlg* dlg_;
  std::string processName_;
  bool stopped_ = false;  // the main program was running and was stopped for the update
};

}  // namespace

int UpdateThreadProc(CFennorkDlg* dialog) {
  UpdateRun(dialog).Run();
  return 0;
}

bool KillProcessByName(const std::string& name, std::chrono::milliseconds grace) {
  const std::vector<pid_t> found = ProcessesByExecutable(GetProgramFolder() + FromAnsi(name));
  if (found.empty()) return false;
  EndProcess(found.front(), grace);
  return true;
}

QString GetProgramFolder() { return AppFolder(); }
