// Printable-text evidence from opaque files, checked against the preserved copy's digest.
#include "more/data/migration_binary_text_evidence.h"

#include "more/data/migration_sha256.h"

#include <QtCore/QFile>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

constexpr int minRunBytes = 5;
constexpr int maxRunCharacters = 512;
constexpr int maxFragments = 5000;
constexpr int batchSize = 250;
constexpr qint64 pieceBytes = qint64(4) << 20;

struct Run
{
    // Offset of the first byte from the start of the file, not of the current piece.
    qint64 start = 0;
    QString text;
    // Counts every byte of the run, also those not kept in `text`; zero means that no run is open.
    qint64 length = 0;
};

} // namespace

// Digests the file and collects its runs in the same pass, so both describe the same bytes. The
// fragments wait in memory until the digest is known, because the receiver must not get text of a
// file that differs from its copy.
bool extractOpaqueTextEvidence(const QString &expectedDigest, const MigrationEvidenceBatchReceiver &receiver,
    const QString &relativePath, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error(
            QString(QStringLiteral("Cannot open ") + filePath + QStringLiteral(": ") + file.errorString())
                .toStdString());
    MigrationSha256 digest;
    MigrationRecordList fragments;
    Run run;
    qint64 offset = 0;

    auto endRun = [&] {
        if (run.length >= minRunBytes && qsizetype(fragments.size()) < maxFragments) {
            const QString start = QString::number(run.start);
            JsonMap raw = JsonMap::object();
            raw["source_path"] = toJson(relativePath);
            raw["byte_offset"] = run.start;
            raw["text_fragment"] = toJson(run.text);
            JsonMap normalized = JsonMap::object();
            normalized["evidence_type"] = "opaque_binary_text_fragment";
            normalized["source_format"] = "opaque binary";
            normalized["payload_interpreted"] = false;
            normalized["mapping_confidence"] = "none";
            normalized["requires_format_adapter"] = true;
            fragments.push_back(makeStagedRecord(toJson(QString(QStringLiteral("byte-text:") + start)),
                QStringLiteral("byte-offset:") + start, std::move(raw), std::move(normalized)));
        }
        // Cleared also when the run was too short or over the limit, so the next printable byte
        // starts a new one.
        run = Run();
    };

    const auto printable = [](char byte) { return quint8(byte) >= 32 && quint8(byte) <= 126; };
    QByteArray buffer(qsizetype(pieceBytes), Qt::Uninitialized);
    while (true) {
        const qint64 got = file.read(buffer.data(), pieceBytes);
        if (got < 0)
            throw std::runtime_error(
                QString(QStringLiteral("Cannot read ") + filePath + QStringLiteral(": ") + file.errorString())
                    .toStdString());
        if (got == 0)
            break;
        const char *const data = buffer.constData();
        digest.addData(QByteArrayView(data, got));
        // Past the fragment limit the bytes are only digested.
        qint64 i = 0;
        while (i < got && qsizetype(fragments.size()) < maxFragments) {
            if (run.length == 0) {
                while (i < got && !printable(data[i]))
                    ++i;
                if (i == got)
                    break;
                run.start = offset + i;
            }
            qint64 end = i;
            while (end < got && printable(data[end]))
                ++end;
            // A run of 600 bytes keeps 512 characters while its length still reaches 600; once 512
            // are held, this is zero.
            const qint64 kept = qMin<qint64>(end - i, maxRunCharacters - run.text.size());
            if (kept > 0)
                run.text.append(QLatin1String(data + i, qsizetype(kept)));
            run.length += end - i;
            i = end;
            // At the end of a piece the run stays open and goes on in the next piece with its
            // first offset.
            if (end < got) {
                endRun(); // the byte at `end` is not printable
                ++i;
            }
        }
        offset += got;
    }
    // A file ending in printable text has no further byte to close its last run.
    endRun();

    if (digest.hexResult() != expectedDigest)
        return false;
    // 600 fragments go out as 250, 250 and 100; with none, the receiver is not called.
    for (std::size_t i = 0; i < fragments.size(); i += batchSize) {
        const auto end = fragments.begin() + qsizetype(qMin(fragments.size(), i + batchSize));
        receiver(MigrationRecordList(fragments.begin() + qsizetype(i), end));
    }
    return true;
}

} // namespace tarvello
