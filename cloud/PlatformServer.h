#pragma once
// The platform database server and the one connect step of its users, the login and the import: the remote
// client (core/MySQLConn.h) connected with the station's account, within the set time-out.
#include <string>

class CTovraneApp;
class MySQLConn;

// What the login and the import show when the platform cannot be reached.
inline constexpr char16_t kPlatformUnreachableText[] = u"主人，是不是网络出问题了？";

// Where the platform database is and the station's account on it, as code page 936 texts (as the remote client
// takes them). The password is a secret: never logged or shown.
struct PlatformServer {
  std::string host;
  std::string user;
  std::string password;
  std::string database;
  int port = 3306;

  // The application object's remote settings.
  static PlatformServer Of(const CTovraneApp& app);
};

// Connects the client to the server, waiting at most the [Platform] ConnectTimeout; false when the server cannot
// be reached or refuses the account or the character set. The caller holds conn.m_lock from before this call
// until it has closed the connection.
bool ConnectPlatform(MySQLConn& conn, const PlatformServer& server);
