#pragma once
// Every file dialog of the program goes through these two calls, beside the message-box seam: production shows
// a Qt file dialog; tests install an answerer that records the request and gives a path, or nothing (cancel).
#include <QString>
#include <functional>

class QWidget;

namespace platform {

struct FileDialogRequest {
  QWidget* owner = nullptr;
  bool save = false;
  QString defaultName;  // the file name proposed in a save dialog
  QString filter;       // as given: "Excel 文件(*.xls)|*.xls||" or a Qt filter "Excel 文件 (*.xls)"
  QString defaultExt;   // added to a typed name without an extension ("xls")
  QString title;        // the dialog's title; empty: Qt's own
};

// The chosen path, or an empty text when the user cancelled.
QString GetSaveFileName(QWidget* owner, const QString& defaultName, const QString& filter,
                        const QString& defaultExt = QString(), const QString& title = QString());
QString GetOpenFileName(QWidget* owner, const QString& filter);

// "Text|patterns|Text|patterns||" (the Windows filter form) to Qt's "Text (patterns);;Text (patterns)".
QString QtFilterOf(const QString& filter);

// Tests: answer every file dialog with `answerer`; an empty function restores real dialogs.
using FileDialogAnswerer = std::function<QString(const FileDialogRequest&)>;
void InstallFileDialogAnswerer(FileDialogAnswerer answerer);

}  // namespace platform
