// Message boxes as a person meets them: Qt's Chinese texts on the standard buttons, and boxes nobody can answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include "platform/diag.h"
#include "platform/translations.h"
#include "platform/msgbox.h"

using namespace platform;

namespace {

// Shows a real box of `type`, notes the texts of its buttons and closes it with Escape.
QStringList ButtonTexts(unsigned type, int* answer) {
  QStringList texts;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    box->reject();
  });
  *answer = MessageBox(nullptr, QStringLiteral("继续吗？"), QString(), type);
  return texts;
}

TEST(MessageBox, StandardButtonsReadChineseOnceQtsTranslationsAreLoaded) {
  ASSERT_TRUE(LoadQtChineseTranslations(*qApp));
  struct Case {
    unsigned type;
    QStringList buttons;
    int closed;  // the answer of a box closed without a choice
  };
  const Case cases[] = {
      {MB_OK, {"确定"}, IDOK},
      {MB_OKCANCEL, {"确定", "取消"}, IDCANCEL},
      {MB_YESNO, {"是", "否"}, IDNO},
  };
  for (const Case& c : cases) {
    int answer = 0;
    QStringList texts = ButtonTexts(c.type, &answer);
    for (QString& text : texts) text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));  // mnemonics
    texts.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(texts, expected) << c.type;
    EXPECT_EQ(answer, c.closed) << c.type;
  }
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

TEST(MessageBox, UnattendedBoxesGoToTheLogAndAnswerAsClosed) {
  QStringList logged;
  SetDiagSink([&](int level, const QString& text) { logged << QString::number(level) + ' ' + text; });
  AnswerBoxesUnattended();
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("设备断开连接成功!")), IDOK);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("删除吗？"), QString(), MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("继续吗？"), QString(), MB_OKCANCEL), IDCANCEL);
  ResetBoxesUnattendedForTests();
  SetDiagSink({});
  EXPECT_EQ(logged, (QStringList{"1 设备断开连接成功!", "1 删除吗？", "1 继续吗？"}));
}

}  // namespace
