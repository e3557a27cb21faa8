// A print service on 127.0.0.1 that speaks the little of IPP that CUPS's client uses.
#include "ipp_print_service_double.h"

#include <httplib.h>

#include <QtCore/QMutex>

#include <thread>

namespace tarvello::test {

namespace {

// Runs a small HTTP server on a thread of its own that answers IPP requests as a single printer
// and keeps the jobs it is sent. Each POST body is parsed into a Request, switched on its
// operation and answered with bytes built by Response. A job takes two requests: the first records
// its attributes and hands out an id, the second brings the document for that id. The server's
// handler and the test's thread share the job list and the status to answer with, both under one
// mutex.
enum : quint16 {
    kSendDocument = 0x0006,
    kCreateJob = 0x0005,
    kGetPrinterAttributes = 0x000b,
    kCupsGetDefault = 0x4001,
    kCupsGetPrinters = 0x4002,
};

// Reads two bytes, high byte first: 0x40 0x01 gives 0x4001. The quint8 casts stop bytes above 0x7f
// from being sign-extended. The caller makes sure that at + 1 is inside the string.
quint16 word(const std::string &bytes, size_t at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

// An IPP request: its operation, its attributes (first values) and the data after them.
struct Request
{
    quint16 operation = 0;
    // The four raw bytes, never turned into a number, because the answer only has to repeat them.
    std::string requestId;
    QMap<QByteArray, QByteArray> attributes;
    std::string data;
};

// Fills the request and returns true only when the end tag is reached. On false the request may be
// half filled and must not be used.
bool parse(const std::string &body, Request &request)
{
    // The header takes 8 bytes, for version, operation and request id, and at least one tag has to
    // follow.
    if (body.size() < 9)
        return false;
    request.operation = word(body, 2);
    request.requestId = body.substr(4, 4);
    size_t at = 8;
    QByteArray name;
    while (at < body.size()) {
        const quint8 tag = quint8(body[at++]);
        // The end of the attributes. What follows is the document, which may be empty.
        if (tag == 0x03) {
            request.data = body.substr(at);
            return true;
        }
        if (tag < 0x10)
            continue; // the start of an attribute group
        if (at + 2 > body.size())
            return false;
        const quint16 nameLength = word(body, at);
        at += 2;
        // The extra 2 covers the length of the value, which is read straight after the name.
        if (at + nameLength + 2 > body.size())
            return false;
        const QByteArray attribute = QByteArray::fromStdString(body.substr(at, nameLength));
        at += nameLength;
        const quint16 valueLength = word(body, at);
        at += 2;
        if (at + valueLength > body.size())
            return false;
        // In IPP an empty name marks a further value of the attribute before it. Those are
        // skipped, so the first value stands.
        if (nameLength > 0) {
            name = attribute;
            QByteArray value = QByteArray::fromStdString(body.substr(at, valueLength));
            // Four bytes, high byte first, become decimal text: 00 00 00 02 is stored as "2", so a
            // job id can later be read with toInt().
            if (tag == 0x21 && valueLength == 4) // an integer, shown as text
                value = QByteArray::number(qint32(
                    (quint8(value[0]) << 24) | (quint8(value[1]) << 16) | (quint8(value[2]) << 8) | quint8(value[3])));
            request.attributes.insert(name, value);
        }
        at += valueLength;
    }
    // The body ran out before an end tag, so it was cut short.
    return false;
}

// Builds an answer strictly in the order of the calls: the constructor writes the header and the
// opening group, then come further groups with their attributes, and end() last.
class Response
{
public:
    Response(quint16 status, const std::string &requestId)
    {
        _bytes += char(2);
        _bytes += char(0);
        _bytes += char(status >> 8);
        _bytes += char(status & 0xff);
        _bytes += requestId;
        group(0x01);
        // IPP wants the charset first and the language second in every answer, so the constructor
        // adds them before a caller can add anything.
        add(0x47, "attributes-charset", "utf-8");
        add(0x48, "attributes-natural-language", "en");
    }
    void group(char tag) { _bytes += tag; }
    // Writes the tag, then name and value, each behind a two-byte length with the high byte first.
    // That limits either to 65535 bytes.
    void add(char tag, const std::string &name, const std::string &value)
    {
        _bytes += tag;
        _bytes += char(name.size() >> 8);
        _bytes += char(name.size() & 0xff);
        _bytes += name;
        _bytes += char(value.size() >> 8);
        _bytes += char(value.size() & 0xff);
        _bytes += value;
    }
    void integer(char tag, const std::string &name, qint32 value)
    {
        // High byte first: 258 becomes 00 00 01 02. The braces build the string from its
        // characters, so zero bytes are kept.
        add(tag, name, std::string { char(value >> 24), char(value >> 16), char(value >> 8), char(value) });
    }
    // Call it once and last, since each call appends another end tag.
    std::string end()
    {
        _bytes += char(0x03);
        return _bytes;
    }

private:
    std::string _bytes;
};

} // namespace

struct IppPrintServiceDouble::State
{
    QByteArray printer;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    // Guards jobs and createJobStatus, which the handler and the test's thread both use.
    mutable QMutex mutex;
    QList<Job> jobs;
    int createJobStatus = 0;
};

IppPrintServiceDouble::IppPrintServiceDouble(QByteArray printer)
    : _state(std::make_unique<State>())
{
    _state->printer = std::move(printer);
    // The handler captures this plain pointer. That holds because the state sits on the heap and
    // the destructor joins the server thread before the state goes.
    State *state = _state.get();
    state->server.Post(R"(/.*)", [state](const httplib::Request &http, httplib::Response &answer) {
        Request request;
        if (!parse(http.body, request)) {
            answer.status = 400;
            return;
        }
        const std::string name = state->printer.toStdString();
        // The port is read when a request arrives, by which time the constructor has stored it.
        const std::string uri = "ipp://localhost:" + std::to_string(state->port) + "/printers/" + name;
        QMutexLocker lock(&state->mutex);
        switch (request.operation) {
        // With one printer, asking for its attributes, for the default or for the list all get the
        // same answer.
        case kGetPrinterAttributes:
        case kCupsGetDefault:
        case kCupsGetPrinters: {
            Response response(0, request.requestId);
            response.group(0x04);
            response.add(0x42, "printer-name", name);
            response.add(0x45, "printer-uri-supported", uri);
            response.add(0x45, "device-uri", "file:///dev/null");
            response.integer(0x23, "printer-state", 3);
            response.add(0x22, "printer-is-accepting-jobs", std::string(1, char(1)));
            response.integer(0x21, "printer-type", 0);
            response.add(0x49, "document-format-supported", "application/pdf");
            answer.set_content(response.end(), "application/ipp");
            return;
        }
        case kCreateJob: {
            // A status other than 0 goes back as it is, with no job recorded and no id, so a test
            // can play a service that turns jobs down.
            Response response(quint16(state->createJobStatus), request.requestId);
            if (state->createJobStatus == 0) {
                state->jobs.append({ request.attributes, {}, {} });
                response.group(0x02);
                // The id is the length of the list after appending, so the first job is 1 and its
                // place in the list is id - 1.
                response.integer(0x21, "job-id", qint32(state->jobs.size()));
                response.integer(0x23, "job-state", 3);
            }
            answer.set_content(response.end(), "application/ipp");
            return;
        }
        case kSendDocument: {
            // A missing or unreadable job id becomes 0, which the range check below rejects before
            // the list is touched.
            const int job = request.attributes.value("job-id").toInt();
            if (job >= 1 && job <= state->jobs.size()) {
                state->jobs[job - 1].document = QByteArray::fromStdString(request.data);
                state->jobs[job - 1].format = request.attributes.value("document-format");
            }
            Response response(0, request.requestId);
            answer.set_content(response.end(), "application/ipp");
            return;
        }
        default: {
            Response response(0x0501, request.requestId); // operation not supported
            answer.set_content(response.end(), "application/ipp");
            return;
        }
        }
    });
    // Binding comes before the thread starts, so address() already has the real port when the
    // constructor returns.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
}

IppPrintServiceDouble::~IppPrintServiceDouble()
{
    // Stopping makes the listening call return, so the join can finish. A std::thread destroyed
    // while still joinable would end the process.
    _state->server.stop();
    if (_state->thread.joinable())
        _state->thread.join();
}

QByteArray IppPrintServiceDouble::address() const
{
    return "127.0.0.1:" + QByteArray::number(_state->port);
}

QList<IppPrintServiceDouble::Job> IppPrintServiceDouble::jobs() const
{
    QMutexLocker lock(&_state->mutex);
    // The list is copied under the lock, so the caller's copy does not change when more requests
    // arrive.
    return _state->jobs;
}

// Applies to each job created from now on, until it is set again; 0 accepts jobs.
void IppPrintServiceDouble::setCreateJobStatus(int status)
{
    QMutexLocker lock(&_state->mutex);
    _state->createJobStatus = status;
}

} // namespace tarvello::test
