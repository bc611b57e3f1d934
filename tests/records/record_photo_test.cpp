// The photograph file the student and staff record dialogs take: a picture no larger than a photograph's
// download. Anything else is refused at once, and the photograph the dialog held stays.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/records/records_fixture.h"

namespace {

using recordstest::Photo;
using recordstest::RecordsTest;

class RecordPhoto : public RecordsTest {
 protected:
  // The add dialog of the students window or of the staff window.
  records::CRecordDialog* OpenAdd(bool student) {
    if (!student) {
      auto* staff = OpenWindow<CTeacherMngView>(32784);
      Click(staff, CTeacherMngView::IDC_ADD);
      return staff->InfoDialog();
    }
    Click(OpenStudents(), CStuMngView::IDC_ADD);
    return Shown<CDlgAddStu>().value(0);
  }
  void Upload(records::CRecordDialog* dlg, const QString& path) {
    answers = {path};
    Click(dlg, records::CRecordDialog::kUploadButton);
    answers.clear();
  }
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(RecordPhoto, AFileThatIsNoPictureOrTooLargeIsRefusedAndThePhotographStays) {
  write("notes.jpg", "a text file renamed, not a photograph\n");
  // A photograph padded with zeros to one byte over the default bound of 10 MB.
  write("big.jpg", Bytes(Photo("baby102.jpg")));
  QFile big(file("big.jpg"));
  ASSERT_TRUE(big.resize(10 * 1024 * 1024 + 1));
  const struct {
    const char* file;
    const char* box;
  } refused[] = {{"notes.jpg", "所选文件不是图片."}, {"big.jpg", "照片文件过大."}};
  for (const bool student : {true, false}) {
    records::CRecordDialog* dlg = OpenAdd(student);
    ASSERT_NE(dlg, nullptr) << student;
    const QString held = Photo(student ? "baby101.jpg" : "teacher301.jpg");
    Upload(dlg, held);
    for (const auto& r : refused) {
      boxes.clear();
      Upload(dlg, file(r.file));
      EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(r.box)}) << student << r.file;
      EXPECT_EQ(dlg->PhotoBytes(), Bytes(held)) << student << r.file;
      EXPECT_TRUE(dlg->Picture().HasPicture()) << student << r.file;
    }
  }
}

}  // namespace
