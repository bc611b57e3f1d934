// What both card dialogs show when a new card's registration is refused: the database's own box, then the card's,
// and the number (used up) still stands in the dialog.
#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

class CardDialogRegistration : public CardFixture {
 protected:
  template <class Dialog>
  void PresentRefused(Dialog* dlg, const char* identity, const QString& number) {
    ASSERT_TRUE(dlg);
    boxes.clear();
    EXPECT_EQ(Present(dlg, identity), number);
    const QStringList texts = boxes.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(';').toStdString();
    EXPECT_TRUE(texts[0].contains("refused")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("ID卡数据添加失败."));
  }
};

TEST_F(CardDialogRegistration, ARefusedInsertShowsTheDatabasesBoxThenTheCardsAndKeepsTheNumber) {
  Run("create trigger refuse before insert on Tab_ElecLabelInfo begin select raise(abort, 'refused'); end");
  PresentRefused(CCardDialog::New<CDlgFamilyInfo>(), "CARD-P", "022026030500001");
  PresentRefused(CCardDialog::New<CDlgTCherCardInfo>(), "CARD-T", "012026030500002");
  EXPECT_TRUE(Rows("select * from Tab_ElecLabelInfo").isEmpty());
}

}  // namespace
}  // namespace cardtest
