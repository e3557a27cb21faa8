// Request bodies made of segments that are read as they are sent, and the exchange that
// sends one: a large upload is neither copied into one buffer nor encoded ahead.
#pragma once

#include "core/net/http_call.h"

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QList>

#include <memory>

class QNetworkAccessManager;

namespace tarvello {

// A read-only, random-access device whose content is its segments one after the other:
// bytes as they are, or the standard Base64 of bytes (with "=" padding, no line breaks).
// The segments are shared, not copied; encoding happens as the device is read. Add the
// segments before opening it; it opens for reading only.
class UploadBody final : public QIODevice
{
public:
    UploadBody();
    ~UploadBody() override;

    void appendBytes(const QByteArray &bytes);
    void appendBase64(const QByteArray &bytes);

    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return _size; }

    // The whole content in one buffer (for tests and small bodies).
    QByteArray joined() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Segment
    {
        QByteArray bytes;
        bool base64 = false;
        qint64 start = 0; // offset of the segment in the content
        qint64 length = 0; // its length in the content
    };

    void append(const QByteArray &bytes, bool base64);

    QList<Segment> _segments;
    qint64 _size = 0;
};

// As sendHttp, with the body read from `body` (from its start) instead of `request.body`;
// `body` stays alive until the exchange has finished. Content-Length is the body's size.
QFuture<HttpResponse> sendHttp(
    QNetworkAccessManager &manager, const HttpRequest &request, std::shared_ptr<UploadBody> body);

} // namespace tarvello
