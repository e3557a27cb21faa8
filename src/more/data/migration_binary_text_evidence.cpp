// Printable-text evidence from opaque files, checked against the preserved copy's digest.
#include "more/data/migration_binary_text_evidence.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

constexpr int minRunBytes = 5;
constexpr int maxRunCharacters = 512;
constexpr int maxFragments = 5000;
constexpr int batchSize = 250;
constexpr qint64 pieceBytes = 1 << 16;

struct Run
{
    qint64 start = 0;
    QString text;
    qint64 length = 0;
};

} // namespace

bool extractOpaqueTextEvidence(const QString &expectedDigest, const MigrationEvidenceBatchReceiver &receiver,
    const QString &relativePath, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QString(QStringLiteral("Cannot open ") + filePath + QStringLiteral(": ") + file.errorString())
                .toStdString());
    QCryptographicHash digest(QCryptographicHash::Sha256);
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
        run = Run();
    };

    while (true) {
        const QByteArray piece = file.read(pieceBytes);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error(
                    QString(QStringLiteral("Cannot read ") + filePath + QStringLiteral(": ") + file.errorString())
                        .toStdString());
            break;
        }
        digest.addData(piece);
        if (qsizetype(fragments.size()) >= maxFragments) {
            offset += piece.size(); // past the fragment limit the bytes are only digested
            continue;
        }
        for (const char byte : piece) {
            const quint8 value = quint8(byte);
            if (qsizetype(fragments.size()) < maxFragments) {
                if (value >= 32 && value <= 126) {
                    if (run.length == 0)
                        run.start = offset;
                    if (run.text.size() < maxRunCharacters)
                        run.text.append(QLatin1Char(char(value)));
                    ++run.length;
                } else {
                    endRun();
                }
            }
            ++offset;
        }
    }
    endRun();

    if (QString::fromLatin1(digest.result().toHex()) != expectedDigest)
        return false;
    for (std::size_t i = 0; i < fragments.size(); i += batchSize) {
        const auto end = fragments.begin() + qsizetype(qMin(fragments.size(), i + batchSize));
        receiver(MigrationRecordList(fragments.begin() + qsizetype(i), end));
    }
    return true;
}

} // namespace tarvello
