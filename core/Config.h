#pragma once
// Every section and key of "Quorbel.ini" and "Controler.ini", with its default and form, in one place. Both files
// are read and written only through the private-profile functions, naming the full path each time (nothing is
// cached, so every read sees the last write). Neither file is created here: a missing file reads as defaults.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace config {

struct TextKey {
  const char* section;
  const char* key;
  const char* defaultValue;
};

// An integer key, written as decimal text zero-padded to `width` digits (0: plain "%d").
struct IntKey {
  const char* section;
  const char* key;
  int defaultValue;
  int width = 0;
};

inline constexpr char kMainIniName[] = "Quorbel.ini";
inline constexpr char kControllerIniName[] = "Controler.ini";

// "Quorbel.ini": the daily counters (their rule is the card numbering's), speech, devices, login, updater.
inline constexpr IntKey kFamiNo{"SETION1", "FamiNo", 0, 5};
inline constexpr IntKey kFamiDay{"SETION1", "FamiDay", 0};
inline constexpr IntKey kConnHisNo{"SETION2", "ConnHisNo", 0, 6};
inline constexpr IntKey kConnHisDay{"SETION2", "ConnHisDay", 0};
inline constexpr IntKey kTeacherNo{"SETION3", "TeacherNo", 0, 6};
inline constexpr IntKey kTCherDay{"SETION3", "TCherDay", 0};
inline constexpr IntKey kElecLabelNo{"SETION4", "ElecLabelNo", 0, 5};
inline constexpr IntKey kLabelDay{"SETION4", "LabelDay", 0};
inline constexpr IntKey kKQHisNo{"SETION5", "KQHisNo", 0, 6};
inline constexpr IntKey kKQHisDay{"SETION5", "KQHisDay", 0};
inline constexpr IntKey kRate{"SETION7", "RATE", 0};        // -10 to 10
inline constexpr IntKey kVolume{"SETION8", "VOLUME", 0};    // 0 (silent) to 100
inline constexpr TextKey kVoice{"SETION9", "VOICE", "0"};   // voice token id; "0" names none: the default voice
inline constexpr IntKey kIVoice{"SETION10", "IVOICE", 0};   // position in the speech dialog's voice list
inline constexpr TextKey kBound{"SETION11", "BOUND", "0"};  // reader speed text, see ReaderSpeedFromText
inline constexpr IntKey kReaderCom{"SETION12", "COM", 0};   // reader port index 0..3 (COM1..COM4)
inline constexpr TextKey kUsrName{"SETION15", "UsrName", ""};
inline constexpr TextKey kPwd{"SETION16", "Pwd", ""};
inline constexpr TextKey kInfo{"SETION17", "Info", ""};           // never holds a password
inline constexpr TextKey kCtrlPort{"SETION18", "CtrlPort", "0"};  // "COM1".."COM4", see CtrlPortFromText
inline constexpr TextKey kCtrlBid{"SETION19", "CtrlBid", "0"};    // "设备1".."设备4", see CtrlAddrFromText
inline constexpr TextKey kVer{"SETION20", "Ver", ""};
inline constexpr TextKey kUrl{"SETION21", "Url", "0"};
inline constexpr TextKey kProcessName{"SETION22", "ProcessName", ""};
// The updater program: a path from the program folder, or a full one.
inline constexpr TextKey kUpdate{"SETION23", "update", ""};

// "Controler.ini": one section per relay channel 1..16, prepared by hand and only read.
inline constexpr int kRelayChannels = 16;
inline constexpr const char* kClassSections[kRelayChannels] = {
    "CLASS1", "CLASS2",  "CLASS3",  "CLASS4",  "CLASS5",  "CLASS6",  "CLASS7",  "CLASS8",
    "CLASS9", "CLASS10", "CLASS11", "CLASS12", "CLASS13", "CLASS14", "CLASS15", "CLASS16"};
constexpr TextKey ClassNameKey(int channel) { return {kClassSections[channel - 1], "CLASSNAME", "0"}; }
constexpr TextKey ClassNoKey(int channel) { return {kClassSections[channel - 1], "CLASSNO", "0"}; }

// The two files in the program folder.
QString MainIniPath();
QString ControllerIniPath();

QString Read(const TextKey& key, const QString& path);
int Read(const IntKey& key, const QString& path);
bool Write(const TextKey& key, const QString& value, const QString& path);
bool Write(const IntKey& key, int value, const QString& path);
// Integer keys of one file that change together, read and written as one locked step and one replacement of
// the file: `change` is given their current values, in the order of `keys`, and changes them in place; beside
// them the texts as stored (none for a missing key), which show a value that is no number.
using UpdateChange = std::function<void(std::vector<int>& values, const std::vector<std::optional<QString>>& texts)>;
bool Update(const std::vector<IntKey>& keys, const UpdateChange& change, const QString& path);

// The value forms that start-up and the device dialog share. Comparisons are exact (case-sensitive).
struct ReaderSpeed {
  const char* text;
  int baud;
};
// In the order of speeds, which the leading letters also give alphabetically.
inline constexpr ReaderSpeed kReaderSpeeds[] = {{"A-9600", 9600},    {"B-14400", 14400}, {"C-19200", 19200},
                                                {"D-28800", 28800},  {"E-38400", 38400}, {"F-57600", 57600},
                                                {"J-115200", 115200}};
inline constexpr const char* kCtrlPortTexts[] = {"COM1", "COM2", "COM3", "COM4"};
inline constexpr const char* kCtrlAddrTexts[] = {"设备1", "设备2", "设备3", "设备4"};

// The baud of a listed speed text; 0 for any other text (the default "0" included).
int ReaderSpeedFromText(const QString& text);
// 1..4 for "COM1".."COM4"; `fallback` for any other text.
int CtrlPortFromText(const QString& text, int fallback);
// 1..4 for "设备1".."设备4"; `fallback` for any other text.
int CtrlAddrFromText(const QString& text, int fallback);

}  // namespace config
