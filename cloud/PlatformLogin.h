#pragma once
// The login with the kindergarten's platform account, apart from its dialog: the typed phone and the MD5 digest
// of the typed password are checked against the platform's wp_user, and the first login of an account at this
// station keeps a local copy of its row in [wp_user]. It shows nothing itself but the local database's own boxes;
// the caller shows the message and records the login in the application's state.
#include <QString>

class ADOConn;
class MySQLConn;
struct PlatformServer;

enum class PlatformLoginOutcome {
  LoggedIn,         // also when the local insert was refused: the local database showed why, the login stands
  Unreachable,      // no remote client, or it could not connect
  UnknownPhone,     // no account row of that phone
  WrongPassword,    // the account's password is not that digest
  LocalCopyFailed,  // phone and password matched, but the local database could not be asked (it showed why)
};

struct PlatformLogin {
  PlatformLoginOutcome outcome;
  QString message;         // the box to show for the outcome; empty for none
  bool superUser = false;  // phone and password matched the super-user's account

  // Phone and password matched: the account is the one logged in, even when its local copy failed.
  bool AccountMatched() const {
    return outcome == PlatformLoginOutcome::LoggedIn || outcome == PlatformLoginOutcome::LocalCopyFailed;
  }
};

// One attempt. The remote client is held (its lock) from the connect to the close, and closed before the local
// copy, so that no box is shown while the lock is held and an import started afterwards finds the client free.
PlatformLogin CheckPlatformAccount(MySQLConn* conn, const PlatformServer& server, ADOConn& local,
                                   const QString& phone, const QString& digest);
