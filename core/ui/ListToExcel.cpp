#include "core/ui/ListToExcel.h"

#include <QDir>
#include <QFileInfo>

#include "core/ui/ListCtrlCl.h"
#include "platform/clock.h"
#include "platform/ui/filedlg.h"
#include "platform/msgbox.h"
#include "platform/xls/workbook.h"

// The workbook is written by our own writer, which is always there: no spreadsheet driver has to be found.
void CListToExcel::ExportListAsWorkbook(CListCtrlCl& list, const QString& title) {
  if (list.GetItemCount() == 0) return;

  platform::xls::Table table;
  table.name = title;
  for (int c = 0; c < list.GetColumnCount(); ++c) table.captions << list.GetColumnCaption(c);
  table.rowCount = list.GetItemCount();
  table.cell = [&list](int row, int column) { return list.GetItemText(row, column); };

  // A list that does not fit a sheet is reported before the operator picks a file, and no file is touched.
  QByteArray bytes;
  platform::xls::Result result = platform::xls::BuildWorkbook(table, bytes);
  if (!result.ok()) {
    platform::MessageBox(&list, result.message, QString(), platform::MB_ICONWARNING);
    return;
  }

  QString path;
  if (!AskExportPath(list, path)) return;
  const bool replacing = QFileInfo::exists(path);
  result = platform::xls::SaveWorkbook(path, bytes);
  if (!result.ok()) {
    if (replacing)
      platform::MessageBox(&list, QStringLiteral("覆盖文件时出错！"));
    else
      platform::MessageBox(&list, result.message, QString(), platform::MB_ICONERROR);
    return;
  }
  platform::MessageBox(&list, QStringLiteral("导出文件保存于%1!").arg(QDir::toNativeSeparators(path)));
}

bool CListToExcel::AskExportPath(CListCtrlCl& list, QString& path) {
  const QString defaultName = platform::Now().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".xls");
  const QString chosen =
      platform::GetSaveFileName(&list, defaultName, QStringLiteral("Excel文件(*.xls)|*.xls|所有文件(*.*)|*.*||"),
                                QStringLiteral("xls"), QStringLiteral("导出"));
  if (chosen.isEmpty()) return false;
  path = QFileInfo(chosen).absoluteFilePath();
  // A file already there is replaced by the save only once the new one is complete, never deleted first: a
  // failed export leaves the operator's old file as it was, and says so.
  PrepareExportFolder(path);
  return true;
}

bool CListToExcel::PrepareExportFolder(const QString& path) {
  const QFileInfo file(path);
  QDir().mkpath(file.absolutePath());
  return file.exists();
}
