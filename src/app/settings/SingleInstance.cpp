/*
 * Lets a later start of the program pass its paths to the running one over a local socket. Start
 * first tries HandOver; only when nobody answers does it call Listen and become the server. From
 * then on Accept and Received turn each connection into one PathsReceived signal. TOpenQueue is
 * independent of the socket: it holds such requests back until its ready callback agrees.
 */
#include "app/settings/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <filesystem>

namespace lumavid {

namespace {

constexpr int kConnectMs = 2000;
constexpr char kSeparator = '\0'; // each path is followed by one; no path holds it

} // namespace

std::vector<std::string> ArgumentPaths(int argc, const char* const* argv) {
    std::vector<std::string> paths;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (path.empty()) continue;
        // With /home/u as the current folder, "../v/a.avi" becomes "/home/v/a.avi". If the current
        // folder cannot be read, a relative path stays relative.
        paths.push_back(
            (path.is_absolute() || error ? path : current / path).lexically_normal().string());
    }
    return paths;
}

QString InstanceSocketName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + "/lumavid.socket";
}

TInstanceServer::TInstanceServer(QString name, QObject* parent)
    : QObject(parent), FName(std::move(name)) {}

// Defined here because destroying the unique_ptr needs the complete QLocalServer, which the header
// only declares.
TInstanceServer::~TInstanceServer() = default;

TInstanceServer::TStart TInstanceServer::Start(const std::vector<std::string>& paths) {
    if (FName.isEmpty()) return Alone;
    QLockFile lock(FName + ".lock");
    lock.setStaleLockTime(0); // a lock is stale only when its process is gone
    // Waits up to 10 seconds. The lock is held until Start returns, so no other start can remove
    // the socket file between this one's removeServer and listen.
    if (!lock.tryLock(5 * kConnectMs)) return HandOver(paths) ? HandedOver : Alone;
    if (HandOver(paths)) return HandedOver;
    // Nobody answers: a socket file that is still there was left by a program that crashed.
    QLocalServer::removeServer(FName);
    return Listen() ? Serving : Alone;
}

bool TInstanceServer::HandOver(const std::vector<std::string>& paths) const {
    QLocalSocket socket;
    socket.connectToServer(FName);
    if (!socket.waitForConnected(kConnectMs)) return false;
    QByteArray data;
    for (const std::string& path : paths) {
        data.append(path.data(), qsizetype(path.size()));
        data.append(kSeparator);
    }
    socket.write(data);
    // write() only fills a buffer and no event loop is needed here, so the loop pushes the bytes
    // out itself. The time limit applies to each wait, not to the whole transfer.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kConnectMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
    return true;
}

bool TInstanceServer::Listen() {
    FServer = std::make_unique<QLocalServer>();
    // Must be set before listen(), which creates the socket with these access rights.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FName)) {
        FServer.reset();
        return false;
    }
    connect(FServer.get(), &QLocalServer::newConnection, this, &TInstanceServer::Accept);
    return true;
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // A pending socket belongs to the server; from here this object owns it until Received
        // schedules its deletion.
        socket->setParent(this);
        // The sender writes everything, then closes: the request is complete when it has gone.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Received(socket); });
        if (socket->state() != QLocalSocket::ConnectedState) Received(socket);
    }
}

void TInstanceServer::Received(QLocalSocket* socket) {
    // Accept may call this directly as well as through the signal; the property keeps one request
    // from being reported twice.
    if (socket->property("received").toBool()) return;
    socket->setProperty("received", true);
    const QByteArray data = socket->readAll();
    socket->deleteLater();
    std::vector<std::string> paths;
    // "/a", 0, "/b", 0 splits into "/a", "/b" and an empty rest, which is dropped. A request
    // without paths still emits an empty list.
    for (const QByteArray& part : data.split(kSeparator))
        if (!part.isEmpty()) paths.push_back(part.toStdString());
    emit PathsReceived(paths);
}

TOpenQueue::TOpenQueue(std::function<bool()> ready,
                       std::function<void(const std::vector<std::string>&)> add, QObject* parent)
    : QObject(parent), FReady(std::move(ready)), FAdd(std::move(add)) {
    FTimer.setInterval(250);
    connect(&FTimer, &QTimer::timeout, this, &TOpenQueue::Flush);
}

void TOpenQueue::Push(const std::vector<std::string>& paths) {
    FPending.push_back(paths);
    // The timer asks FReady again every 250 ms while requests wait; the single shot below spares a
    // ready list that delay.
    if (!FTimer.isActive()) FTimer.start();
    QTimer::singleShot(0, this, &TOpenQueue::Flush);
}

void TOpenQueue::Flush() {
    // add runs its own event loop (the add progress window): requests arriving meanwhile wait.
    if (FFlushing) return;
    FFlushing = true;
    while (!FPending.empty() && FReady()) {
        std::vector<std::string> paths = std::move(FPending.front());
        // Taken off the queue before FAdd runs, since a Push during that call may reallocate
        // FPending.
        FPending.erase(FPending.begin());
        FAdd(paths);
    }
    FFlushing = false;
    if (FPending.empty()) FTimer.stop();
}

} // namespace lumavid
