// The splash window of start-up and the about box.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include "core/ui/AboutDlg.h"
#include "core/ui/SplashWindow.h"
#include "tests/testmain/screenshot.h"
#include "tests/testmain/testsupport.h"

namespace {

// Receives the documents that the code asks the desktop to open.
class OpenedDocuments : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name "open", so that must stay a slot of a Q_OBJECT class. The
  // registration is process-wide and holds a bare pointer, hence the removal in the destructor.
  OpenedDocuments() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~OpenedDocuments() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList paths;
 public slots:
  void open(const QUrl& url) { paths << url.toLocalFile(); }
};

}  // namespace

TEST(SplashWindow, ShownCentredWithoutBorderAndGoneOnlyAfterOneAndAHalfSeconds) {
  // Started before the window exists, so the elapsed time can't come out shorter than the time the
  // splash was shown.
  QElapsedTimer sinceBeforeShown;
  sinceBeforeShown.start();
  CSplashWindow splash;
  splash.Create();
  splash.ShowSplash();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(splash.size(), QSize(512, 311));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
  // The centre of a rectangle is rounded to whole pixels, so one pixel of difference on one axis
  // is accepted.
  EXPECT_LE((splash.geometry().center() - screenCentre).manhattanLength(), 1);
  testsupport::SaveScreenshot(&splash, "splash_335");
  // No event loop runs between this call and the checks, so CloseSplash itself has to wait out the
  // rest of the minimum and hide the window before it returns.
  splash.CloseSplash();
  EXPECT_FALSE(splash.isVisible());
  EXPECT_GE(sinceBeforeShown.elapsed(), CSplashWindow::kMinimumShownMs);
}

TEST(SplashWindow, ClosingLateDoesNotWaitAgain) {
  CSplashWindow splash;
  splash.Create();
  splash.ShowSplash();
  // Uses up the whole minimum while events are still handled; a close that started a full wait of
  // its own would then reach the limit below.
  QTest::qWait(CSplashWindow::kMinimumShownMs);
  QElapsedTimer closing;
  closing.start();
  splash.CloseSplash();
  EXPECT_LT(closing.elapsed(), CSplashWindow::kMinimumShownMs);
  EXPECT_FALSE(splash.isVisible());
}

TEST(AboutDlg, ShowsItsTemplateAndOpensTheHelpDocumentEachTime) {
  testsupport::ScratchFolder folder;
  // Declared before the dialog, so it is destroyed after it and catches every click's request.
  OpenedDocuments opened;
  CAboutDlg dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(platform::SW_SHOW);
  EXPECT_EQ(dlg.GetWindowText(), QString::fromUtf8("关于Kelvanu"));
  EXPECT_EQ(dlg.GetDlgItemText(platform::IDOK), QString::fromUtf8("确定"));
  EXPECT_TRUE(dlg.DlgItem<QPushButton>(platform::IDOK)->isDefault());
  EXPECT_EQ(dlg.GetDlgItemText(11012), QString::fromUtf8("使用帮助"));
  int pictures = 0;
  // Labels that show only text have a null pixmap and aren't counted.
  for (QLabel* label : dlg.findChildren<QLabel*>())
    if (!label->pixmap().isNull()) ++pictures;
  EXPECT_EQ(pictures, 2);  // the banner and the icon
  testsupport::SaveScreenshot(&dlg, "dialog_100_about");

  QTest::mouseClick(dlg.GetDlgItem(11012), Qt::LeftButton);
  QTest::mouseClick(dlg.GetDlgItem(11012), Qt::LeftButton);
  // Paths are appended without removing duplicates, so two clicks must give two equal entries.
  EXPECT_EQ(opened.paths, QStringList({folder.file("help.doc"), folder.file("help.doc")}));
  EXPECT_TRUE(dlg.IsWindowVisible());

  QTest::mouseClick(dlg.GetDlgItem(platform::IDOK), Qt::LeftButton);
  EXPECT_FALSE(dlg.IsWindowVisible());
}

#include "splash_about_test.moc"
