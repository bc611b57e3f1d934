#pragma once
// A program folder with a new local database made from the project's schema, and the boxes it shows.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/ado/adoconn.h"
#include "tests/testmain/testsupport.h"

class AdoTest : public ::testing::Test {
 protected:
  static QString Schema() {
    QFile f(KV_SOURCE_DIR "/core/schema.sql");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void MakeDatabase() {
    QString error;
    ASSERT_TRUE(platform::ado::CreateDatabaseFile(dir.file("nersery.mdb"), Schema(), &error)) << error.toStdString();
  }
  // The text of the only column of the only row.
  static QString One(const AdoRecordsetPtr& rs) {
    return rs->IsEOF() ? QString("<none>") : rs->GetCollect(0).toString();
  }

  testsupport::ScratchFolder dir;
  testsupport::BoxRecorder boxes;
};
