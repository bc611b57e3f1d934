/*
 * Both public calls pack their arguments into one request for Ask, which hands it to the installed
 * answerer or else runs a modal Qt dialog. The answerer is shared state behind a mutex. The filter
 * is converted only for the real dialog, so an answerer sees it as the caller wrote it.
 */
#include "platform/ui/filedlg.h"

#include <QFileDialog>
#include <QStringList>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
FileDialogAnswerer g_answerer;

QString Ask(const FileDialogRequest& request) {
  FileDialogAnswerer answerer;
  {
    // Copied out so that the answerer runs unlocked and may itself install another.
    std::lock_guard lock(g_mutex);
    answerer = g_answerer;
  }
  if (answerer) return answerer(request);
  QFileDialog dialog(request.owner);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFilterOf(request.filter));
  dialog.setDefaultSuffix(request.defaultExt);
  if (!request.defaultName.isEmpty()) dialog.selectFile(request.defaultName);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace

QString QtFilterOf(const QString& filter) {
  if (!filter.contains('|')) return filter;
  // Skipping empty parts makes the closing "||" harmless: "Excel|*.xls;*.xlsx||" gives "Excel
  // (*.xls *.xlsx)". A last text without patterns is dropped by the loop.
  const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return out.join(QStringLiteral(";;"));
}

QString GetSaveFileName(QWidget* owner, const QString& defaultName, const QString& filter, const QString& defaultExt,
                        const QString& title) {
  return Ask(FileDialogRequest{owner, true, defaultName, filter, defaultExt, title});
}

QString GetOpenFileName(QWidget* owner, const QString& filter) {
  return Ask(FileDialogRequest{owner, false, QString(), filter, QString(), QString()});
}

void InstallFileDialogAnswerer(FileDialogAnswerer answerer) {
  std::lock_guard lock(g_mutex);
  g_answerer = std::move(answerer);
}

}  // namespace platform
