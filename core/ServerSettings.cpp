/*
 * Turns keys of the settings file into the address, port and limits of a FingerServer. Each reader
 * checks its own value and falls back on its own, so one bad number leaves the other settings in
 * force. configure puts the results into the server, which runServeMode does before it starts it.
 */
#include "core/ServerSettings.h"

#include "core/Settings.h"
#include "server/FingerServer.h"

#include <algorithm>

namespace ServerSettings {

uint16_t readServerPort(const TIniFile &file)
{
    const int32_t port
        = file.ReadInteger(Settings::Parameters, "serverport", FingerServer::DefaultPort);
    // The range is checked on the 32-bit value before it is narrowed: 65616 gives the default,
    // where the cast alone would give port 80.
    return port >= 1 && port <= 65535 ? uint16_t(port) : FingerServer::DefaultPort;
}

int readServerIdle(const TIniFile &file)
{
    const int32_t seconds
        = file.ReadInteger(Settings::Parameters, "serveridle", FingerServer::DefaultIdleSeconds);
    return seconds >= 0 ? seconds : FingerServer::DefaultIdleSeconds;
}

ShortText readServerAddress(const TIniFile &file)
{
    // Blanks around the value are dropped, so a value of blanks alone counts as empty.
    return ShortText(
        file.ReadString(Settings::Parameters, "serveraddress", ShortText()).bytes().trimmed());
}

int readServerPerSource(const TIniFile &file)
{
    const int32_t limit = file.ReadInteger(Settings::Parameters, "serverpersource", 0);
    // A negative limit is raised to 0: -3 means no limit here.
    return std::max(limit, 0);
}

int readServerMinRate(const TIniFile &file)
{
    const int32_t rate
        = file.ReadInteger(Settings::Parameters, "serverminrate", FingerServer::DefaultMinimumRate);
    return rate >= 0 ? rate : FingerServer::DefaultMinimumRate;
}

bool readServerHomes(const TIniFile &file)
{
    return file.ReadBool(Settings::Parameters, "serverhomes", false);
}

QString homesAsRootRefusal()
{
    return QStringLiteral("serverhomes=1: a server that reads the users' homes never runs as "
                          "root; start tolvane --serve as an ordinary user. Server is down.");
}

void configure(FingerServer &server, const TIniFile &file)
{
    server.FingerPort = readServerPort(file);
    server.setIdleSeconds(readServerIdle(file));
    server.ServerAddress = readServerAddress(file);
    server.PerSourceLimit = readServerPerSource(file);
    server.MinimumRate = readServerMinRate(file);
    server.ServeHomes = readServerHomes(file);
}

} // namespace ServerSettings
