#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace lumavid {

// The paths of the command line (argv[1..argc)) as the file system's bytes, made absolute against
// the current folder, so that a program started elsewhere can use them.
std::vector<std::string> ArgumentPaths(int argc, const char* const* argv);

// The socket of the running program in the user's runtime folder ($XDG_RUNTIME_DIR, which only
// the user may enter; the socket itself is made for the user alone as well).
QString InstanceSocketName();

// One program per user: the first started listens on the socket and receives the paths of those
// started after it, which hand their paths over and end. UI thread only.
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    enum TStart {
        Serving,    // this program listens: it is the running one
        HandedOver, // a running program took the paths: this one should end
        Alone       // no socket could be made (no runtime folder): run without hand-over
    };

    explicit TInstanceServer(QString name, QObject* parent = nullptr);
    ~TInstanceServer() override;

    // Hands paths to the running program, or becomes it. Starts made at the same moment are
    // serialised by a lock file beside the socket; a socket file left by a program that ended
    // without closing it (a crash) is replaced.
    TStart Start(const std::vector<std::string>& paths);

signals:
    // A later start handed these over (possibly none: the window should come to the front).
    void PathsReceived(const std::vector<std::string>& paths);

private:
    bool HandOver(const std::vector<std::string>& paths) const;
    bool Listen();
    void Accept();
    void Received(QLocalSocket* socket);

    QString FName;
    std::unique_ptr<QLocalServer> FServer;
};

// Paths waiting to be added until the list can take them (no add or conversion in progress).
class TOpenQueue : public QObject {
    Q_OBJECT
public:
    // ready answers whether add can be called now; add takes the paths of one request.
    TOpenQueue(std::function<bool()> ready,
               std::function<void(const std::vector<std::string>&)> add, QObject* parent = nullptr);

    // Queues a request; it is passed on from the event loop, in order, once ready() holds.
    void Push(const std::vector<std::string>& paths);

private:
    void Flush();

    std::function<bool()> FReady;
    std::function<void(const std::vector<std::string>&)> FAdd;
    std::vector<std::vector<std::string>> FPending;
    QTimer FTimer;
    bool FFlushing = false;
};

} // namespace lumavid
