// The shared-string table (SST) of a BIFF8 workbook and the short strings of LABEL and STRING records.
#pragma once

#include "libs/legacy_xls/src/biff/biff_records.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello::legacy_xls {

class SstParser
{
public:
    // Reads the strings of a joined SST record (its CONTINUE payloads appended). A string
    // whose characters run on into a CONTINUE payload takes the width of the rest from the
    // option byte that starts that payload, so strings split between compressed and UTF-16
    // parts read whole. Never throws; a damaged table gives the strings read up to the damage.
    void parse(const BiffRecord &record);

    const QStringList &strings() const { return _strings; }
    int size() const { return int(_strings.size()); }
    // The string at `index`, or empty text outside the list.
    QString at(qint64 index) const;

private:
    QStringList _strings;
};

class BiffStringReader
{
public:
    // A BIFF8 short string at `offset` of `data`: character count u16, option byte, then the
    // characters (UTF-16LE when bit 0 is set, else one byte each). Fewer than 3 bytes: empty text.
    static QString readString(const QByteArray &data, qsizetype offset);
};

} // namespace tarvello::legacy_xls
