// Small readers shared by the local bill readers.
#include "core/services/document/bill_text_rules.h"

#include "core/utils/date_text.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QTime>

#include <algorithm>
#include <cmath>

namespace tarvello::bill_text {

// The replacement is one character for one, so the length and the position of every other
// character stay as they were.
QString plainSpaces(QString text)
{
    const auto noBreak = [](QChar c) {
        const char16_t code = c.unicode();
        return code == 0x00A0 || code == 0x2007 || code == 0x202F;
    };
    // Read first: a text without them is handed back shared, not copied.
    const qsizetype first = std::find_if(text.cbegin(), text.cend(), noBreak) - text.cbegin();
    if (first == text.size())
        return text;
    // The non-const data() detaches the string here, once, and the loop then writes in place from
    // the first hit onwards.
    QChar *data = text.data();
    for (qsizetype i = first; i < text.size(); ++i) {
        if (noBreak(data[i]))
            data[i] = QLatin1Char(' ');
    }
    return text;
}

// Compares the whole cell and trims nothing itself: " - " with its spaces still on is not a
// placeholder, so the caller must trim first.
bool isPlaceholder(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0
        || trimmed.compare(QLatin1String("NA"), Qt::CaseInsensitive) == 0 || trimmed == QLatin1String("-")
        || trimmed == QLatin1String("--");
}

std::optional<double> readDecimal(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" has the right shape but overflows a double, so it ends here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The word is looked up whole and untrimmed, so "MAR" gives 3 but "Mar." with its point gives
// nothing.
std::optional<int> monthNumber(const QString &word)
{
    static const QHash<QString, int> months = {
        { QStringLiteral("jan"), 1 },
        { QStringLiteral("january"), 1 },
        { QStringLiteral("feb"), 2 },
        { QStringLiteral("february"), 2 },
        { QStringLiteral("mar"), 3 },
        { QStringLiteral("march"), 3 },
        { QStringLiteral("apr"), 4 },
        { QStringLiteral("april"), 4 },
        { QStringLiteral("may"), 5 },
        { QStringLiteral("jun"), 6 },
        { QStringLiteral("june"), 6 },
        { QStringLiteral("jul"), 7 },
        { QStringLiteral("july"), 7 },
        { QStringLiteral("aug"), 8 },
        { QStringLiteral("august"), 8 },
        { QStringLiteral("sep"), 9 },
        { QStringLiteral("september"), 9 },
        { QStringLiteral("oct"), 10 },
        { QStringLiteral("october"), 10 },
        { QStringLiteral("nov"), 11 },
        { QStringLiteral("november"), 11 },
        { QStringLiteral("dec"), 12 },
        { QStringLiteral("december"), 12 },
    };
    const auto found = months.constFind(word.toLower());
    if (found == months.constEnd())
        return std::nullopt;
    return found.value();
}

// The lookup is case-sensitive: "Kg" is not found unless the caller lower-cases it. The Word
// reader's unitWords() is a separate list with other members ("pkt" is there and not here, "pouch"
// the other way round), so a new unit may have to go into both.
bool isUnitWord(const QString &lowerWord)
{
    static const QSet<QString> words = {
        QStringLiteral("pcs"),
        QStringLiteral("piece"),
        QStringLiteral("pieces"),
        QStringLiteral("pc"),
        QStringLiteral("pk"),
        QStringLiteral("pack"),
        QStringLiteral("packet"),
        QStringLiteral("packets"),
        QStringLiteral("kg"),
        QStringLiteral("kilo"),
        QStringLiteral("kilogram"),
        QStringLiteral("kilograms"),
        QStringLiteral("gm"),
        QStringLiteral("g"),
        QStringLiteral("gram"),
        QStringLiteral("grams"),
        QStringLiteral("ltr"),
        QStringLiteral("liter"),
        QStringLiteral("liters"),
        QStringLiteral("litre"),
        QStringLiteral("litres"),
        QStringLiteral("l"),
        QStringLiteral("ml"),
        QStringLiteral("milliliter"),
        QStringLiteral("milliliters"),
        QStringLiteral("box"),
        QStringLiteral("boxes"),
        QStringLiteral("carton"),
        QStringLiteral("cartons"),
        QStringLiteral("crate"),
        QStringLiteral("crates"),
        QStringLiteral("strip"),
        QStringLiteral("strips"),
        QStringLiteral("tablet"),
        QStringLiteral("tablets"),
        QStringLiteral("tab"),
        QStringLiteral("capsule"),
        QStringLiteral("capsules"),
        QStringLiteral("cap"),
        QStringLiteral("bottle"),
        QStringLiteral("bottles"),
        QStringLiteral("can"),
        QStringLiteral("cans"),
        QStringLiteral("tin"),
        QStringLiteral("tins"),
        QStringLiteral("jar"),
        QStringLiteral("jars"),
        QStringLiteral("bag"),
        QStringLiteral("bags"),
        QStringLiteral("pouch"),
        QStringLiteral("pouches"),
        QStringLiteral("roll"),
        QStringLiteral("rolls"),
        QStringLiteral("tube"),
        QStringLiteral("tubes"),
        QStringLiteral("ream"),
        QStringLiteral("reams"),
        QStringLiteral("pair"),
        QStringLiteral("pairs"),
        QStringLiteral("set"),
        QStringLiteral("sets"),
        QStringLiteral("dozen"),
        QStringLiteral("dozens"),
        QStringLiteral("meter"),
        QStringLiteral("meters"),
        QStringLiteral("mtr"),
        QStringLiteral("foot"),
        QStringLiteral("feet"),
        QStringLiteral("bundle"),
        QStringLiteral("bundles"),
    };
    return words.contains(lowerWord);
}

// 25 becomes 2025 and 99 becomes 2099, not 1999; 100 is the first year left as it is.
int fullYear(int year)
{
    return year < 100 ? year + 2000 : year;
}

// QDate does not roll an impossible day over into the next month; it becomes invalid, and that is
// what the check relies on.
std::optional<QDateTime> calendarDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

// Tries the text as it stands first, then rewrites the basic form: "20250315T103000Z" becomes
// "2025-03-15T10:30:00Z" and goes through the same parser, so both forms share one set of date
// rules.
std::optional<QDateTime> readIsoDate(const QString &trimmed)
{
    if (auto extended = parseIsoDateTime(trimmed))
        return extended;
    // The basic form is the extended one without its separators; spell it out and read that.
    static const QRegularExpression basic(
        QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})(?:[T "
                       "]([0-9]{2})([0-9]{2})([0-9]{2})?(?:[.,]([0-9]{1,9}))?)?(Z|[+-][0-9]{2}:?[0-9]{2})?$"));
    // Groups 1 to 3 are the date, 4 and 5 hours and minutes, 6 the seconds, 7 the fraction and 8
    // the zone.
    const QRegularExpressionMatch m = basic.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    QString extended = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
    // Seconds and fraction are added only when present: "20250315T1030" becomes
    // "2025-03-15T10:30". A decimal comma comes out as a point, because group 7 holds just the
    // digits.
    if (m.capturedLength(4) > 0) {
        extended += QLatin1Char('T') + m.captured(4) + QLatin1Char(':') + m.captured(5);
        if (m.capturedLength(6) > 0)
            extended += QLatin1Char(':') + m.captured(6);
        if (m.capturedLength(7) > 0)
            extended += QLatin1Char('.') + m.captured(7);
    } else if (m.capturedLength(8) > 0) {
        return std::nullopt; // a zone needs a time of day
    }
    extended += m.captured(8);
    // The pattern counts digits and checks no ranges: "20251340" gets this far as "2025-13-40",
    // and the parser has to refuse it.
    return parseIsoDateTime(extended);
}

// Collects the SGST halves first, then walks the CGST halves with one index that moves only
// forwards. In "CGST 9%\nCGST 6% SGST 6%" the first CGST half is cut off from the SGST half by the
// line break, so the second one answers with 6 and 6.
std::optional<SplitTax> findSplitTax(
    const QString &text, const QRegularExpression &cgst, const QRegularExpression &sgst)
{
    struct Half
    {
        qsizetype start;
        double rate;
    };
    QList<Half> sgstHalves;
    for (auto it = sgst.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (const auto rate = capturedNumber(m, 1))
            sgstHalves.append({ m.capturedStart(0), *rate });
    }
    if (sgstHalves.isEmpty())
        return std::nullopt;

    // The lazy gap between the halves takes the first SGST half after the CGST half, and it
    // cannot cross a line break.
    qsizetype next = 0;
    qsizetype lineBreak = -1; // the first line break at or after the last CGST half's end
    for (auto it = cgst.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype end = m.capturedEnd(0);
        // An SGST half that starts before this CGST half ends can be passed for good, since later
        // CGST halves end further on.
        while (next < sgstHalves.size() && sgstHalves[next].start < end)
            ++next;
        if (next == sgstHalves.size())
            return std::nullopt;
        // The stored break is searched again only once the walk has passed it. A value of
        // text.size() means no break is left, so the rest of the text is not scanned again for
        // each CGST half.
        if (lineBreak != text.size() && lineBreak < end) {
            lineBreak = text.indexOf(QLatin1Char('\n'), end);
            if (lineBreak < 0)
                lineBreak = text.size();
        }
        const auto rate = capturedNumber(m, 1);
        if (rate && sgstHalves[next].start <= lineBreak)
            return SplitTax { *rate, sgstHalves[next].rate };
    }
    return std::nullopt;
}

// A group that took no part in the match gives an empty view, which fails the conversion and so
// gives nothing rather than 0.
std::optional<double> capturedNumber(const QRegularExpressionMatch &match, int group)
{
    bool ok = false;
    const double value = match.capturedView(group).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Counts spaces and adds one, so an empty text is one word and tabs or line breaks separate
// nothing.
qsizetype wordCount(const QString &text)
{
    return text.count(QLatin1Char(' ')) + 1;
}

} // namespace tarvello::bill_text
