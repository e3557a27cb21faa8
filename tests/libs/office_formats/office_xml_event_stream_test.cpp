// The XML event stream: the same events however the document is cut into pieces, malformed
// UTF-8 read as QString::fromUtf8 reads it, and the readers' rules.
#include "libs/office_formats/office_xml_event_stream.h"

#include "libs/office_formats/office_format_error.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace tarvello {
namespace {

// Every event as text; adjacent character data joined.
class EventLog final : public OfficeXmlEventHandler
{
public:
    // The attributes come as one flat array, name and value in turn: attribute i has its name at 2
    // * i and its value at 2 * i + 1. The tag is logged before the throw, so the log ends with the
    // element that stopped the stream.
    void startElement(std::string_view name, const OfficeXmlAttributes &attributes) override
    {
        log += "<" + std::string(name);
        for (int i = 0; i < attributes.count; ++i)
            log += std::string(" ") + attributes.pairs[2 * i] + "=" + attributes.pairs[2 * i + 1];
        log += ">";
        if (throwAt && name == throwAt)
            throw std::logic_error("handler stopped");
    }
    // The name is not passed in, so every end looks alike: an empty element b is logged as its
    // start followed by the same mark as any other end.
    void endElement() override { log += "</>"; }
    // Text is appended with no mark between calls, so a run of characters delivered in several
    // parts logs the same as one delivered whole.
    void characters(std::string_view text) override { log += text; }

    std::string log;
    const char *throwAt = nullptr;
};

// The cuts are byte offsets in rising order, none past the end of the document, since each piece
// runs from the previous cut to the next. What follows the last cut is fed as a final piece, so
// with no cuts the whole document goes in at once.
std::string eventsOf(const QByteArray &document, const std::vector<qsizetype> &cuts)
{
    EventLog log;
    OfficeXmlEventStream stream(log);
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        stream.feed(QByteArrayView(document).sliced(from, cut - from));
        from = cut;
    }
    stream.feed(QByteArrayView(document).sliced(from));
    stream.finish();
    return log.log;
}

TEST(XmlEventStreamTest, PiecesCutAnywhereGiveTheSameEvents)
{
    const std::vector<QByteArray> documents {
        "<a x=\"1\" y='&amp;'>caf\xC3\xA9 \xE0\xA4\xA8\xE0\xA4\xAE <b/>\xF0\x9F\x98\x80<![CDATA[<c>]]>&#x263A;</a>",
        // Bad sequences of every kind, some where a cut may fall inside them.
        "<a>\xE9 \xC3 \xFF\xFE \x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xE2\x82 \xF0\x9F\x98</a>",
        "<a>\xE2\x82</a>",
        "<a>x\xF0\x9F</a>",
        // Cut sequences followed straight by the start of another.
        "<a>\xE2\x82\xC3\xA9\xF0\x9F\xC3\xA9\xE2\xC3\xC3\xE0\xA4\xF0\x9F\x98\xE2\x82\xAC</a>",
    };
    // The fixed seed gives the same cuts on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (const QByteArray &document : documents) {
        const std::string whole = eventsOf(document, {});
        // Size 1 parts every byte from the next, and the sizes up to 7 go past the four bytes of
        // the longest UTF-8 sequence, so cuts fall at different places inside the sequences.
        for (qsizetype size = 1; size <= 7; ++size) {
            std::vector<qsizetype> cuts;
            for (qsizetype at = size; at < document.size(); at += size)
                cuts.push_back(at);
            EXPECT_EQ(eventsOf(document, cuts), whole) << size;
        }
        for (int round = 0; round < 50; ++round) {
            std::vector<qsizetype> cuts;
            // The step of 1 to 9 bytes is taken in the condition itself, so the cuts rise
            // strictly, no piece is empty and the last cut stays inside the document.
            for (qsizetype at = 0; (at += 1 + qsizetype(random() % 9)) < document.size();)
                cuts.push_back(at);
            EXPECT_EQ(eventsOf(document, cuts), whole);
        }
    }
}

TEST(XmlEventStreamTest, MalformedUtf8ReadsAsQStringReadsIt)
{
    for (const QByteArray &text : { QByteArray("caf\xE9"), QByteArray("\xC3"), QByteArray("a\xE2\x82"),
             QByteArray("\xED\xA0\x80\xC0\xAF"), QByteArray("\xF0\x9F\x98\x80\xF4\x90\x80\x80\xFF") }) {
        // Going through QString turns the malformed bytes into replacement characters, and the way
        // back gives the UTF-8 that the handler should receive.
        const QByteArray expected = QString::fromUtf8(text).toUtf8();
        EXPECT_EQ(eventsOf("<a>" + text + "</a>", {}), "<a>" + expected.toStdString() + "</>") << text.toHex().data();
        // The 3 is the length of the opening tag, so the cut falls just before the last byte of
        // the text: for the first text at 6, between the f and the bad byte.
        EXPECT_EQ(eventsOf("<a>" + text + "</a>", { 3 + text.size() - 1 }), "<a>" + expected.toStdString() + "</>")
            << text.toHex().data();
    }
}

TEST(XmlEventStreamTest, RulesAndErrors)
{
    // Gives the message of the format error, or "read" when there is none. Other exceptions are
    // not caught and fail the test.
    const auto failure = [](const QByteArray &document) -> std::string {
        try {
            eventsOf(document, {});
        } catch (const OfficeFormatError &error) {
            return error.message().toStdString();
        }
        return "read";
    };
    // The limit is inclusive: 128 open elements are read, and one more is refused.
    EXPECT_EQ(failure(QByteArray("<a>").repeated(128) + QByteArray("</a>").repeated(128)), "read");
    EXPECT_EQ(failure(QByteArray("<a>").repeated(129) + QByteArray("</a>").repeated(129)),
        "XML nesting exceeds the safe depth (128).");
    EXPECT_EQ(
        failure("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), "XML documents that declare entities are not read.");
    // Declaring an entity is enough to be refused, even a parameter entity that nothing uses; a
    // DOCTYPE with only element declarations passes.
    EXPECT_EQ(failure("<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>"), "XML documents that declare entities are not read.");
    EXPECT_EQ(failure("<!DOCTYPE a [<!ELEMENT a ANY>]><a/>"), "read");
    // Malformed documents are named by the parser, with the place.
    EXPECT_EQ(failure("<a><b></a>"), "mismatched tag at line 1, column 9.");
    // Columns count from 1, so an end of input after three characters is reported at column 4.
    EXPECT_EQ(failure("<a>"), "no element found at line 1, column 4.");
    EXPECT_EQ(failure(""), "no element found at line 1, column 1.");
    EXPECT_EQ(failure("<a/><b/>"), "junk after document element at line 1, column 5.");

    // Only the first 512 attributes of a tag are seen.
    QByteArray tag = "<a";
    for (int i = 0; i < 600; ++i)
        tag += " n" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    const std::string events = eventsOf(tag + "/>", {});
    // The > straight after the value shows that n511, the 512th attribute, is the last one.
    EXPECT_NE(events.find(" n511=511>"), std::string::npos);
    EXPECT_EQ(events.find("n512"), std::string::npos);

    // What the handler throws passes on, and the stream stays finished.
    EventLog log;
    log.throwAt = "b";
    OfficeXmlEventStream stream(log);
    // The throw comes from inside the parse, at the start of b. Neither its end nor the element c
    // reaches the log.
    EXPECT_THROW(stream.feed("<a><b/><c/>"), std::logic_error);
    EXPECT_EQ(log.log, "<a><b>");
    // Later calls throw as well, although this piece holds nothing that the handler objects to.
    EXPECT_THROW(stream.feed("</a>"), std::logic_error);
    EXPECT_THROW(stream.finish(), std::logic_error);
}

} // namespace
} // namespace tarvello
