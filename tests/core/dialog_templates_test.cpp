// Every dialog template of the program builds completely: each line names a known control kind and each
// picture it names exists. A screenshot of each is written for review when KV_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/diag.h"
#include "platform/ui/dialog.h"
#include "tests/testmain/screenshot.h"

TEST(DialogTemplates, EveryTemplateBuildsWithoutComplaint) {
  QStringList complaints;
  platform::SetDiagSink([&](int, const QString& text) { complaints << text; });
  const QStringList names = QDir(":/kv/dialogs").entryList({"*.dlg"});
  EXPECT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    const int id = name.section('.', 0, 0).toInt();
    platform::CDialog dlg(id);
    ASSERT_TRUE(dlg.Create()) << name.toStdString();
    EXPECT_EQ(dlg.TemplateId(), id);
    dlg.ShowWindow(platform::SW_SHOW);
    testsupport::SaveScreenshot(&dlg, QStringLiteral("dialog_%1").arg(id));
  }
  platform::SetDiagSink({});
  EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
}
