#pragma once
// The login with the kindergarten's platform account, apart from its dialog: the typed phone and the MD5 digest
// of the typed password are checked against the platform's wp_user, and the first login of an account at this
// station keeps a local copy of its row in [wp_user]. It shows nothing itself: the caller shows the local
// database's texts and then the message, and records the login in the application's state.
#include <QString>
#include <QStringList>

class ADOConn;
class MySQLConn;
struct PlatformServer;

enum class PlatformLoginOutcome {
  LoggedIn,         // also when the local insert was refused (the local database's text says why): it stands
  Unreachable,      // no remote client, or it could not connect
  UnknownPhone,     // no account row of that phone
  WrongPassword,    // the account's password is not that digest
  LocalCopyFailed,  // phone and password matched, but the local database could not be asked (its text says why)
};

struct PlatformLogin {
  PlatformLoginOutcome outcome;
  QString message;                 // the box to show for the outcome; empty for none
  bool superUser = false;          // phone and password matched the super-user's account
  QStringList databaseTexts = {};  // the local database's boxes of a failed step, shown before `message`

  // Phone and password matched: the account is the one logged in, even when its local copy failed.
  bool AccountMatched() const {
    return outcome == PlatformLoginOutcome::LoggedIn || outcome == PlatformLoginOutcome::LocalCopyFailed;
  }
};

// One attempt. The remote client is held (its lock) from the connect to the close, and closed before the local
// copy, so that an import started afterwards finds the client free.
PlatformLogin CheckPlatformAccount(MySQLConn* conn, const PlatformServer& server, ADOConn& local,
                                   const QString& phone, const QString& digest);
