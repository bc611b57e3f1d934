// What both card dialogs do when they show a person: the grade's name is shown before the class is looked up,
// so a missing class row leaves the new person's grade beside the class shown before.
#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

class CardDialogPerson : public CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    Run("insert into Grade (gradecode, GradeName) values ('02', '中班')");
    // 002 of grade 02 in a class no row has; 003 of a grade no row has.
    Run("insert into Tab_StudentInfo (StuNo, StuName, Gradecode, Classcode) values "
        "('S002', '无班生', '02', '0299'), ('S003', '无级生', '09', '0101')");
    Run("insert into Tab_TeacherInfo (wkNo, wkName, GradeCode, ClassCode) values "
        "('T002', '无班师', '02', '0299'), ('T003', '无级师', '09', '0101')");
  }

  // Shows the people `prefix` 001, 002 and 003 in turn, each by number, through `load` of `dlg`.
  template <class Dialog>
  void ShowInTurn(Dialog* dlg, void (Dialog::*load)(const QString&, bool), int gradeId, int classId,
                  const char* prefix) {
    ASSERT_TRUE(dlg);
    const auto shown = [&] { return dlg->GetDlgItemText(gradeId) + '/' + dlg->GetDlgItemText(classId); };
    const struct {
      const char* number;
      QStringList boxes;
      const char* shown;
    } steps[] = {
        {"001", {}, "小班/小一班"},
        {"002", {NoCurrentRecordText()}, "中班/小一班"},  // the class row is missing
        {"003", {NoCurrentRecordText()}, "中班/小一班"},  // the grade row is missing: no class is looked up
    };
    for (const auto& step : steps) {
      boxes.clear();
      (dlg->*load)(prefix + QString::fromLatin1(step.number), true);
      EXPECT_EQ(boxes.texts(), step.boxes) << prefix << step.number;
      EXPECT_EQ(shown(), QString::fromUtf8(step.shown)) << prefix << step.number;
    }
  }
};

TEST_F(CardDialogPerson, AMissingClassRowLeavesTheNewGradeShown) {
  ShowInTurn(CCardDialog::New<CDlgFamilyInfo>(), &CDlgFamilyInfo::LoadStudent, 10640, 10650, "S");
  ShowInTurn(CCardDialog::New<CDlgTCherCardInfo>(), &CDlgTCherCardInfo::LoadTeacher, 1054, 1055, "T");
}

}  // namespace
}  // namespace cardtest
