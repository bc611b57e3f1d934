#include "cloud/PlatformServer.h"

#include "core/MySQLConn.h"
#include "core/StationSettings.h"
#include "core/TovraneApp.h"

PlatformServer PlatformServer::Of(const CTovraneApp& app) {
  return {app.m_szRemoteHost, app.m_szRemoteUser, app.m_szRemotePassword, app.m_szRemoteDb, app.m_nRemotePort};
}

bool ConnectPlatform(MySQLConn& conn, const PlatformServer& server) {
  const int timeout = station_settings::Read(station_settings::kPlatformConnectTimeout);
  return conn.Connect(server.host, server.user, server.password, server.database, server.port, timeout) == 1;
}
