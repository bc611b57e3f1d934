#pragma once
// "Station.ini" in the program folder: the settings of this installation that no other file holds (the platform
// database account, the web host, the devices, the updater, the home page). It is read through the profile
// functions like the other files; the installation creates it for its user only (mode 0600), since it holds the
// platform password. Nothing here logs or shows a value: the password and the card key are secrets.
#include <QString>

#include "core/Config.h"

namespace station_settings {

inline constexpr char kFileName[] = "Station.ini";

inline constexpr config::TextKey kPlatformHost{"Platform", "Host", ""};
inline constexpr config::IntKey kPlatformPort{"Platform", "Port", 3306};
inline constexpr config::TextKey kPlatformUser{"Platform", "User", ""};
inline constexpr config::TextKey kPlatformPassword{"Platform", "Password", ""};
inline constexpr config::TextKey kPlatformDatabase{"Platform", "Database", ""};  // empty: the account's name
inline constexpr config::TextKey kPlatformWebHost{"Platform", "WebHost", ""};
inline constexpr config::IntKey kPlatformConnectTimeout{"Platform", "ConnectTimeout", 10};      // seconds
inline constexpr config::IntKey kPlatformMaxPhotoBytes{"Platform", "MaxPhotoBytes", 10485760};  // a download's body

// COM1..COM4: a serial device path, or "simulator"; empty: nothing on that port.
inline constexpr config::TextKey kComPorts[4] = {
    {"Devices", "COM1", ""}, {"Devices", "COM2", ""}, {"Devices", "COM3", ""}, {"Devices", "COM4", ""}};
inline constexpr char kSimulator[] = "simulator";
inline constexpr config::IntKey kLedScreenCount{"Devices", "LedScreenCount", 0};  // 0: no LED screen is driven
inline constexpr config::TextKey kCardKeyA{"Devices", "CardKeyA", ""};            // 12 hexadecimal digits
inline constexpr config::TextKey kLedFolder{"Devices", "LedFolder", "led"};       // relative: in the program folder

inline constexpr config::TextKey kUpdateServer{"Update", "Server", ""};
inline constexpr config::TextKey kUpdatePublicKey{"Update", "PublicKey", ""};

// Who may be a class terminal (addresses and prefixes; empty: loopback, link-local, private ranges), how many
// at once, how many of them from one address (a class terminal needs one), how long a connection may take to
// send its first frame (seconds), and how many discovery requests are answered a second from all hosts together.
inline constexpr config::TextKey kTerminalsAllow{"Terminals", "Allow", ""};
inline constexpr config::IntKey kTerminalsMaxConnections{"Terminals", "MaxConnections", 256};
inline constexpr config::IntKey kTerminalsMaxPerHost{"Terminals", "MaxPerHost", 16};
inline constexpr config::IntKey kTerminalsRegisterTimeout{"Terminals", "RegisterTimeout", 30};
inline constexpr config::IntKey kTerminalsDiscoveryPerSecond{"Terminals", "DiscoveryPerSecond", 100};

inline constexpr config::TextKey kHomePage{"Shell", "HomePage", ""};

// What the operator accounts dialog offers as the password of a new account; empty: nothing offered.
inline constexpr config::TextKey kDefaultOperatorPassword{"Operators", "DefaultPassword", ""};

QString Path();
QString Read(const config::TextKey& key);
int Read(const config::IntKey& key);

// The device of port index 0..3 (COM1..COM4); empty for an index out of range.
QString ComPort(int index);
// The database name on the platform server: [Platform] Database, or the account name when that is empty.
QString PlatformDatabase();

}  // namespace station_settings
