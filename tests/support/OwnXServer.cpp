/*
 * Starts an Xvfb that picks a free display itself and writes that display's number to its standard
 * output. The number is read as the display name, and the server is terminated when the object
 * ends.
 */
#include "OwnXServer.h"

#include "support/WaitUntil.h"

#include <chrono>

COwnXServer::COwnXServer(const QString& screen)
{
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
    started_ = server_.waitForStarted(5000);
    const auto end = std::chrono::steady_clock::now() + testing_support::kPatience;
    // Waits in 100 ms steps for that line, giving up at the patience limit or once Xvfb exits.
    while (started_ && !server_.canReadLine() && std::chrono::steady_clock::now() < end &&
           server_.state() == QProcess::Running)
        server_.waitForReadyRead(100);
    if (server_.canReadLine())
        display_ = ":" + server_.readLine().trimmed();
}

COwnXServer::~COwnXServer()
{
    server_.terminate();
    server_.waitForFinished(5000);
}
