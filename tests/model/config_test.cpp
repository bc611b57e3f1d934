// The configuration keys, "Station.ini", and the installation's files as the build lays them out.
#include "core/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>

#include "core/StationSettings.h"
#include "platform/profile.h"
#include "tests/testmain/testsupport.h"

namespace {

TEST(Config, IntegersAreWrittenInTheirForms) {
  testsupport::ScratchFolder dir;
  const QString ini = config::MainIniPath();
  // The path follows the scratch folder, so the writes below stay out of a real installation.
  EXPECT_EQ(ini, dir.file("Quorbel.ini"));
  ASSERT_TRUE(config::Write(config::kFamiNo, 42, ini));
  ASSERT_TRUE(config::Write(config::kConnHisNo, 7, ini));
  ASSERT_TRUE(config::Write(config::kFamiDay, 5, ini));
  ASSERT_TRUE(config::Write(config::kRate, -5, ini));
  // Read as text through the profile layer, where the padding shows: 42 is stored five digits wide
  // as 00042, 7 six wide as 000007, and the day 5 without zeros.
  EXPECT_EQ(platform::GetPrivateProfileString("SETION1", "FamiNo", "", ini), "00042");
  EXPECT_EQ(platform::GetPrivateProfileString("SETION2", "ConnHisNo", "", ini), "000007");
  EXPECT_EQ(platform::GetPrivateProfileString("SETION1", "FamiDay", "", ini), "5");
  EXPECT_EQ(config::Read(config::kRate, ini), -5);  // read back with its sign
  // Nothing was written for these keys, so their defaults come back, a number or a text according
  // to the key.
  EXPECT_EQ(config::Read(config::kVolume, ini), 0);
  EXPECT_EQ(config::Read(config::kVoice, ini), "0");
  EXPECT_EQ(config::Read(config::ClassNameKey(16), config::ControllerIniPath()), "0");
}

TEST(StationSettings, DefaultsAndValues) {
  testsupport::ScratchFolder dir;
  // The new folder has no Station.ini yet, so these are the built-in defaults.
  EXPECT_EQ(station_settings::Read(station_settings::kPlatformPort), 3306);
  EXPECT_EQ(station_settings::Read(station_settings::kLedScreenCount), 0);
  EXPECT_EQ(station_settings::ComPort(0), "");
  // Written after the first reads: the later ones must see the file although the earlier ones ran
  // without it.
  dir.write("Station.ini", "[Platform]\nUser=kg\nDatabase=other\n[Devices]\nCOM2=simulator\nCOM4=/dev/ttyUSB0\n");
  EXPECT_EQ(station_settings::PlatformDatabase(), "other");
  // The index counts from zero: 1 is COM2 and 3 is COM4, while 4 lies past the last port and gives
  // an empty text.
  EXPECT_EQ(station_settings::ComPort(1), "simulator");
  EXPECT_EQ(station_settings::ComPort(3), "/dev/ttyUSB0");
  EXPECT_EQ(station_settings::ComPort(4), "");
}

// cmake -P of the script that lays out the installation's files.
bool LayOut(const QString& programDir) {
  // The definitions stand before -P because cmake has to know them when it runs the script. A
  // cmake that cannot be started gives a negative result, which counts as failure too.
  return QProcess::execute("cmake", {"-DSOURCE_DIR=" KV_SOURCE_DIR "/resources/install", "-DPROGRAM_DIR=" + programDir,
                                     "-P", KV_SOURCE_DIR "/cmake/CopyProgramFiles.cmake"}) == 0;
}

TEST(InstallationFiles, LaidOutOnceWithoutOverwriting) {
  testsupport::ScratchFolder dir;
  dir.write("Controler.ini", "[CLASS1]\nCLASSNO=9999\n");  // the operator's own
  ASSERT_TRUE(LayOut(dir.path()));
  const QString ini = dir.file("Quorbel.ini");
  EXPECT_EQ(config::Read(config::kUpdate, ini), "Fennork");  // from the program folder, wherever it is
  EXPECT_EQ(config::Read(config::kProcessName, ini), "Kelvanu");
  EXPECT_EQ(config::Read(config::kVolume, ini), 80);
  // The script's own file would give class 1 the number 0101, so 9999 proves that the existing
  // file was left alone.
  EXPECT_EQ(config::Read(config::ClassNoKey(1), dir.file("Controler.ini")), "9999");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("Station.ini").toLocal8Bit().constData(), &st), 0);
  // Only the owner may read or write the file, which has the settings for the card key and the
  // platform password. The mask drops the file type bits from the mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(station_settings::ComPort(0), "simulator");
  EXPECT_EQ(station_settings::Read(station_settings::kCardKeyA), "FFFFFFFFFFFF");
  EXPECT_EQ(station_settings::Read(station_settings::kPlatformPassword), "");

  // Differs from the 80 that was laid out, so a second run that overwrote the file would show.
  ASSERT_TRUE(config::Write(config::kVolume, 30, ini));
  ASSERT_TRUE(LayOut(dir.path()));  // the next build keeps what was changed
  EXPECT_EQ(config::Read(config::kVolume, ini), 30);
}

TEST(InstallationFiles, ControllerFileBindsDemoClasses) {
  testsupport::ScratchFolder dir;
  ASSERT_TRUE(LayOut(dir.path()));
  const QString path = dir.file("Controler.ini");
  EXPECT_EQ(config::Read(config::ClassNoKey(1), path), "0101");
  EXPECT_EQ(config::Read(config::ClassNameKey(1), path), QString::fromUtf8("大一班"));
  EXPECT_EQ(config::Read(config::ClassNoKey(3), path), "0201");
  // The demo classes do not reach up to 16, and a class without one reads as "0".
  EXPECT_EQ(config::Read(config::ClassNoKey(16), path), "0");
}

}  // namespace
