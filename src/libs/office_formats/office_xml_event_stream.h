// XML read as a stream of events, piece by piece, without building the document: for parts too
// large to hold, such as a workbook's sheets. The rules are the other XML readers': names
// as written (no namespace processing), no entity declarations, at most 128 elements deep, only
// the first 512 attributes of a tag seen, and malformed UTF-8 read the way QString::fromUtf8
// reads it (a replacement character for each bad sequence).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <exception>
#include <string_view>

struct XML_ParserStruct;

namespace tarvello {

// The attributes of one start tag: name and value pairs, as UTF-8.
struct OfficeXmlAttributes
{
    const char *const *pairs = nullptr;
    int count = 0;

    // The value of the first attribute of that name, or nullptr.
    const char *value(std::string_view name) const
    {
        for (int i = 0; i < count; ++i) {
            if (name == pairs[2 * i])
                return pairs[2 * i + 1];
        }
        return nullptr;
    }
};

class OfficeXmlEventHandler
{
public:
    virtual ~OfficeXmlEventHandler() = default;
    virtual void startElement(std::string_view name, const OfficeXmlAttributes &attributes) = 0;
    virtual void endElement() = 0;
    // Character data (text and CDATA, entities resolved) in one or more pieces, as UTF-8.
    virtual void characters(std::string_view text) = 0;
};

class OfficeXmlEventStream
{
public:
    explicit OfficeXmlEventStream(OfficeXmlEventHandler &handler);
    ~OfficeXmlEventStream();
    OfficeXmlEventStream(const OfficeXmlEventStream &) = delete;
    OfficeXmlEventStream &operator=(const OfficeXmlEventStream &) = delete;

    // The next piece of the document. Throws OfficeFormatError for malformed XML or a broken
    // rule, and passes on what the handler throws; the stream is finished then.
    void feed(QByteArrayView piece);
    // The end of the document; throws as feed() does, also for a document cut short.
    void finish();

private:
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onCharacters(void *self, const char *text, int length);
    static void onEntityDeclaration(
        void *self, const char *, int, const char *, int, const char *, const char *, const char *, const char *);

    void parse(QByteArrayView bytes, bool final);
    // Stops the parser at the first failure inside a callback; parse() raises it.
    void stop(std::exception_ptr failure);

    OfficeXmlEventHandler &_handler;
    XML_ParserStruct *_parser;
    QByteArray _carry; // the start of a UTF-8 sequence the last piece cut
    QByteArray _joined;
    std::size_t _depth = 0;
    std::exception_ptr _failure;
};

} // namespace tarvello
