#include "app/settings/UpdateCheck.h"

#include "core/settings/UpdateInfo.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace lumavid {

TUpdateCheck::TUpdateCheck(int timeoutMs, QObject* parent) : QObject(parent) {
    FDeadline.setSingleShot(true);
    FDeadline.setInterval(timeoutMs);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Finish(std::nullopt); });
}

TUpdateCheck::~TUpdateCheck() {
    DropReply();
}

void TUpdateCheck::Start(const QUrl& address) {
    if (FRunning) return;
    FRunning = true;
    FBody.clear();
    FDeadline.start();
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != "http" && scheme != "https")) {
        // Reported from the event loop like every other answer.
        QMetaObject::invokeMethod(
            this, [this] { Finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    FReply = FNetwork.get(request);
    connect(FReply, &QNetworkReply::readyRead, this, &TUpdateCheck::OnReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TUpdateCheck::OnReplyFinished);
}

// Reads no more than one byte past the limit; a body that reaches it cannot be a version.
void TUpdateCheck::OnReadyRead() {
    FBody += FReply->read(qint64(MaxUpdateBodyBytes) + 1 - FBody.size());
    if (FBody.size() > qsizetype(MaxUpdateBodyBytes)) Finish(std::nullopt);
}

void TUpdateCheck::OnReplyFinished() {
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (FReply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        Finish(std::nullopt);
        return;
    }
    OnReadyRead();
    if (FRunning) Finish(ParseUpdateVersion(FBody.toStdString()));
}

void TUpdateCheck::Finish(std::optional<long long> version) {
    if (!FRunning) return;
    FRunning = false;
    FDeadline.stop();
    DropReply();
    emit Finished(version);
}

// The reply is abandoned: its signals no longer reach this object and it goes once control is
// back in the event loop.
void TUpdateCheck::DropReply() {
    if (!FReply) return;
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

} // namespace lumavid
