// A substring index over many short search texts (one per record, already lower-cased by
// the caller): all of them packed in one buffer, each closed by a byte the packing never
// makes, so a million records take tens of megabytes and a query is one pass over it.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

namespace tarvello {

class FoldedTextIndex
{
public:
    FoldedTextIndex() = default;

    void reserve(qsizetype records, qsizetype bytes);
    // Appends the next record's text, as it is (the caller folds its case).
    void append(QStringView text);
    qsizetype size() const { return qsizetype(_ends.size()); }
    qsizetype bytes() const { return _text.size(); }

    // The packed form of a text: each UTF-16 unit on its own, as UTF-8 writes a character
    // of the basic plane (so a pair of surrogates takes six bytes). One text holds another
    // exactly when its packed form holds the other's, half characters included.
    static QByteArray pack(QStringView text);

    // Calls `found(i)` for each record whose text holds `needle` (the packed form of a
    // query folded like the texts), in record order, until it returns false. An empty
    // needle is found in every record.
    template<typename Found> void forEachMatch(const QByteArray &needle, Found &&found) const
    {
        qsizetype record = 0;
        qsizetype from = 0;
        const qsizetype count = size();
        while (record < count) {
            if (needle.isEmpty()) {
                if (!found(record))
                    return;
                ++record;
                continue;
            }
            const qsizetype at = find(needle, from);
            if (at < 0)
                return;
            record = recordAt(at, record);
            if (!found(record))
                return;
            from = _ends[size_t(record)] + 1;
            ++record;
        }
    }

private:
    // The first place at or after `from` where `needle` (not empty) starts, or -1.
    qsizetype find(const QByteArray &needle, qsizetype from) const;
    // The record holding byte `at`, searched from record `first` on.
    qsizetype recordAt(qsizetype at, qsizetype first) const;

    QByteArray _text; // each record's text followed by 0xFF
    std::vector<qsizetype> _ends; // where each record's 0xFF stands
};

} // namespace tarvello
