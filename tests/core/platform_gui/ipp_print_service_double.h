// A print service on 127.0.0.1 that speaks the little of IPP that CUPS's own client
// library uses to queue a job: it knows one printer, takes jobs and keeps their documents.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <memory>

namespace tarvello::test {

class IppPrintServiceDouble
{
public:
    struct Job
    {
        QMap<QByteArray, QByteArray> attributes; // of Create-Job, each attribute's first value
        QByteArray document; // what Send-Document carried
        QByteArray format; // its document-format
    };

    // Listens on a free port of 127.0.0.1, with one printer named `printer`.
    explicit IppPrintServiceDouble(QByteArray printer);
    ~IppPrintServiceDouble();

    // "127.0.0.1:port", for cupsSetServer.
    QByteArray address() const;
    QList<Job> jobs() const;
    // Create-Job is answered with this IPP status (0 accepts).
    void setCreateJobStatus(int status);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tarvello::test
