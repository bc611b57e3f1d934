#pragma once
// Exports a report list to a new ".xls" workbook: one sheet named after the export's title, the column
// captions in the first row and one row of text cells per list row, in list order. Every outcome is reported
// to the operator in a message box; an empty list exports nothing and shows nothing.
#include <QString>

class CListCtrlCl;

class CListToExcel {
 public:
  void ExportListAsWorkbook(CListCtrlCl& list, const QString& title);

  // Asks for the file (default name: the local time "yyyyMMddHHmmss.xls"); true with the chosen full path.
  // An existing file at that path (the dialog has asked before replacing it) stays until the new workbook has
  // been written completely, and then is replaced in one step.
  bool AskExportPath(CListCtrlCl& list, QString& path);

  // Creates the folders of `path`; tells whether a file or folder of that path exists.
  static bool PrepareExportFolder(const QString& path);
};
