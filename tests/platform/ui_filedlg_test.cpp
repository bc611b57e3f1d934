// The file-dialog seam and forms built from templates.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/ui/filedlg.h"
#include "platform/ui/formview.h"

using namespace platform;

TEST(FileDialog, WindowsFiltersBecomeQtFilters) {
  // A Windows filter is a row of name|patterns pairs closed by "||". Semicolons between patterns
  // become spaces, and pairs are joined with ";;". A name that already contains its pattern keeps
  // it, so "(*.xls)" appears twice. Text without a bar passes unchanged.
  const struct {
    const char* given;
    const char* qt;
  } cases[] = {
      {"Excel 文件(*.xls)|*.xls||", "Excel 文件(*.xls) (*.xls)"},
      {"图片|*.jpg;*.jpeg|所有文件|*.*||", "图片 (*.jpg *.jpeg);;所有文件 (*.*)"},
      {"Images (*.png)", "Images (*.png)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFilterOf(QString::fromUtf8(c.given)).toStdString(), c.qt) << c.given;
}

TEST(FileDialog, AnInstalledAnswererSeesTheRequestAndGivesThePathOrCancel) {
  QList<FileDialogRequest> asked;
  QString answer = "/tmp/out.xls";
  // `answer` is captured by reference, so clearing it below turns the next reply into a cancel.
  InstallFileDialogAnswerer([&](const FileDialogRequest& r) {
    asked << r;
    return answer;
  });
  EXPECT_EQ(GetSaveFileName(nullptr, "20240305.xls", "Excel 文件(*.xls)|*.xls||", "xls"), "/tmp/out.xls");
  answer.clear();
  EXPECT_EQ(GetOpenFileName(nullptr, "*.jpg"), QString());  // cancelled
  // The answerer refers to locals of this test, so it is removed before they go.
  InstallFileDialogAnswerer({});
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].defaultName, "20240305.xls");
  EXPECT_EQ(asked[0].defaultExt, "xls");
  EXPECT_FALSE(asked[1].save);
  EXPECT_EQ(asked[1].filter, "*.jpg");
}

TEST(FormView, BuildsItsControlsOnceAndRunsTheInitialUpdate) {
  struct View : CFormView {
    using CFormView::CFormView;
    int updates = 0;
    void OnInitialUpdate() override { ++updates; }
  };
  auto t = ParseDialogTemplate("dialog 360 \"\" 100 50\nedit 1001 \"x\" 4 8 40 12\n");
  ASSERT_TRUE(t);
  View view(*t);
  ASSERT_TRUE(view.Create());
  // The second Create succeeds but does not build again, so `updates` stays at 1.
  ASSERT_TRUE(view.Create());
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(view.GetDlgItemText(1001), "x");
  // The height is 12 * 1.625 = 19.5, rounded up to 20.
  EXPECT_EQ(view.GetDlgItemRect(1001), QRect(6, 13, 60, 20));
  EXPECT_EQ(view.size(), QSize(150, 81));
}
