#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

class QNetworkReply;

namespace lumavid {

// One GET of the update file, asynchronous: the window goes on while it runs. The answer must
// come within the time-out and be an http(s) 2xx response whose body is a version number
// (ParseUpdateVersion); at most MaxUpdateBodyBytes + 1 bytes of it are ever read, so a long body
// is cut off and abandoned. UI thread only.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 10000;

    explicit TUpdateCheck(int timeoutMs = DefaultTimeoutMs, QObject* parent = nullptr);
    ~TUpdateCheck() override;

    // Starts a check of address; does nothing while a check is running.
    void Start(const QUrl& address);
    bool Running() const { return FRunning; }

signals:
    // Once per started check, after Start has returned: the version the server named, or nothing
    // when the request failed, timed out, or the body was not a version number.
    void Finished(std::optional<long long> version);

private:
    void OnReadyRead();
    void OnReplyFinished();
    void Finish(std::optional<long long> version);
    void DropReply();

    QNetworkAccessManager FNetwork;
    QPointer<QNetworkReply> FReply;
    QTimer FDeadline;
    QByteArray FBody;
    bool FRunning = false;
};

} // namespace lumavid
