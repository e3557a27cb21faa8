// The prescription registers: every scheduled supply recorded on a compliance snapshot,
// the Schedule H1 and Schedule X registers, and older doctor sales recorded before
// prescription snapshots existed, whose missing details are marked for review.
#include "core/database/compliance_record_store.h"
#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QHash>

#include <iterator>
#include <utility>

namespace tarvello {

namespace {

// Every prescription snapshot of the shop, with the state of its invoice (when the shop still
// holds it) and what the snapshot recorded, then its lines. Text that is empty reads as no
// snapshot.
// The recorded values come in one JSON array, worked out on a snapshot's first row only (its
// first line), since SQLite evaluates every column for every row.
const QString kSnapshotColumns = QStringLiteral(
    "SELECT r.serial, r.invoice_id, r.captured_at, i.rowid IS NOT NULL, i.status, i.deleted_at,"
    " CASE WHEN l.key = 0 THEN json_extract(NULLIF(r.prescription_json, ''), '$.invoice_number', '$.sale_date',"
    " '$.capture_mode', '$.details.patient_name', '$.details.prescriber_name', '$.details.prescriber_address',"
    " '$.details.prescriber_reg_no', '$.details.pharmacist_name', '$.details.pharmacist_reg_no',"
    " '$.details.prescription_reference') END,"
    " CASE WHEN l.key = 0 AND json_type(NULLIF(r.prescription_json, ''), '$.details') = 'text'"
    " THEN NULLIF(r.prescription_json, '') ->> '$.details' END, ");
const QString kSnapshotsFrom = QStringLiteral(
    " FROM compliance_invoice_records r LEFT JOIN invoices i ON i.id = r.invoice_id AND i.user_id = r.user_id");
enum SnapshotColumn {
    Serial,
    InvoiceId,
    CapturedAt,
    HasInvoice,
    Status,
    DeletedAt,
    Recorded, // invoice_number, sale_date, capture_mode, then the seven kDetailKeys
    DetailsText, // the details when the snapshot saved them as JSON text
    LineColumns, // the three columns of compliance::snapshotLine
};

// What the register reads of each line.
const std::vector<const char *> kLineKeys
    = { "product_name", "item_name_snapshot", "quantity", "unit", "total", "schedules" };
enum LineKey { ProductName, ItemName, Quantity, Unit, Total, Schedules };
const QString kJsonColumn = QStringLiteral("r.prescription_json");

// Lines of the shop's posted sales that name a doctor (checked again with the posting rule).
const QString kDoctorSalesSelect
    = QStringLiteral("SELECT i.id, i.invoice_number, i.date, i.doctor_name, i.doctor_reg_no, i.status, i.deleted_at,"
                     " ii.item_name_snapshot, ii.quantity, ii.unit, ii.total"
                     " FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id");
const QString kDoctorSalesRule
    = QStringLiteral(" AND i.status IS NOT NULL"
                     " AND LOWER(TRIM(i.status, ' ' || char(9, 10, 11, 12, 13))) NOT IN ('draft', 'cancelled')"
                     " AND COALESCE(i.deleted_at, '') = '' AND TRIM(COALESCE(i.doctor_name, '')) != ''"
                     " AND NOT EXISTS (SELECT 1 FROM compliance_invoice_records r WHERE r.user_id = i.user_id"
                     " AND r.invoice_id = i.id AND r.prescription_json IS NOT NULL)");

const char *const kDetailKeys[] = { "patient_name", "prescriber_name", "prescriber_address", "prescriber_reg_no",
    "pharmacist_name", "pharmacist_reg_no", "prescription_reference" };

[[noreturn]] void throwWrongKind(const char *what)
{
    throw DatabaseFormatError(
        QStringLiteral("A prescription snapshot holds a %1 of the wrong kind.").arg(QLatin1String(what)));
}

// The drug schedule codes of a line: a list of texts, or none.
QStringList scheduleCodes(const JsonMap &schedules)
{
    QStringList codes;
    if (schedules.is_null())
        return codes;
    if (!schedules.is_array())
        throwWrongKind("schedule list");
    for (const JsonMap &code : schedules) {
        if (!code.is_string())
            throwWrongKind("schedule list");
        codes.append(QString::fromStdString(code.get<std::string>()));
    }
    return codes;
}

// The snapshots a period can hold: those whose recorded sale date is an ISO text within the
// widened bounds, through the index on it, and every other one, which the period filter
// decides. Empty without bounds.
compliance::PeriodCondition saleDateCondition(
    const QString &shopId, const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const auto [lower, upper] = compliance::textBounds(from, to);
    compliance::PeriodCondition condition;
    if (!lower && !upper)
        return condition;
    const QString date = ComplianceRecordStore::kSaleDate;
    QString range;
    condition.values.append(shopId);
    if (lower) {
        range += QStringLiteral(" AND ") + date + QStringLiteral(" >= ?");
        condition.values.append(*lower);
    }
    if (upper) {
        range += QStringLiteral(" AND ") + date + QStringLiteral(" < ?");
        condition.values.append(*upper);
    }
    condition.values.append(shopId);
    const QString recorded
        = QStringLiteral("SELECT rowid FROM compliance_invoice_records WHERE prescription_json IS NOT NULL AND ")
        + compliance::shopBooks(QString()) + QStringLiteral(" AND ");
    condition.sql = QStringLiteral(" AND r.rowid IN (") + recorded + ComplianceRecordStore::kSaleDateIsIso
        + QStringLiteral(" = 1") + range + QStringLiteral(" UNION ALL ") + recorded
        + ComplianceRecordStore::kSaleDateIsIso + QStringLiteral(" = 0)");
    return condition;
}

// The prescription details of a snapshot, the way the record store decodes them (an object,
// or text holding one), as the register shows them: each value as recorded, else empty text.
JsonMap snapshotDetails(const JsonMap &recorded, const QVariant &detailsText)
{
    JsonMap shown = JsonMap::object();
    const JsonMap decoded
        = detailsText.isNull() ? JsonMap::object() : ComplianceRecordStore::decode(db::jsonValue(detailsText));
    for (size_t k = 0; k < std::size(kDetailKeys); ++k) {
        JsonMap value = nullptr;
        if (!detailsText.isNull()) {
            const auto it = decoded.find(kDetailKeys[k]);
            if (it != decoded.end())
                value = *it;
        } else if (recorded.is_array() && recorded.size() > k + 3) {
            value = recorded[k + 3];
        }
        shown[kDetailKeys[k]] = value.is_null() ? JsonMap("") : value;
    }
    return shown;
}

// One prescription snapshot and the lines it recorded.
struct Snapshot
{
    JsonMap serial;
    JsonMap invoiceId;
    JsonMap invoiceNumber;
    JsonMap saleDate;
    JsonMap captureMode;
    JsonMap capturedAt;
    JsonMap details;
    bool hasInvoice = false;
    JsonMap status;
    JsonMap deletedAt;
    std::vector<compliance::LineValues> lines;
};

Snapshot snapshotOf(const sqlite::Statement &statement)
{
    const QVariant values = statement.column(Recorded);
    const JsonMap recorded = values.isNull() ? JsonMap::array() : JsonMap::parse(values.toString().toStdString());
    const auto at = [&](size_t k) { return recorded.size() > k ? recorded[k] : JsonMap(nullptr); };
    Snapshot snapshot;
    snapshot.serial = db::jsonValue(statement.column(Serial));
    snapshot.invoiceId = db::jsonValue(statement.column(InvoiceId));
    snapshot.invoiceNumber = at(0);
    snapshot.saleDate = at(1);
    snapshot.captureMode = at(2);
    snapshot.capturedAt = db::jsonValue(statement.column(CapturedAt));
    snapshot.details = snapshotDetails(recorded, statement.column(DetailsText));
    snapshot.hasInvoice = statement.column(HasInvoice).toLongLong() != 0;
    snapshot.status = db::jsonValue(statement.column(Status));
    snapshot.deletedAt = db::jsonValue(statement.column(DeletedAt));
    return snapshot;
}

} // namespace

ComplianceReportsService::Rows ComplianceReportsService::getPrescriptionSalesRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to, PrescriptionRegister which) const
{
    Rows rows;
    if (!which.h1Only && !which.controlledOnly)
        _prescriptionRows(from, to, &rows, nullptr, nullptr);
    else if (!which.controlledOnly)
        _prescriptionRows(from, to, nullptr, &rows, nullptr);
    else if (!which.h1Only)
        _prescriptionRows(from, to, nullptr, nullptr, &rows);
    else {
        // Both flags: the H1 lines that are Schedule X too.
        _prescriptionRows(from, to, nullptr, &rows, nullptr);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                       [](const JsonMap &row) {
                           return !QString::fromStdString(row.at("classification").get<std::string>())
                                       .split(QStringLiteral(", "))
                                       .contains(QStringLiteral("X"));
                       }),
            rows.end());
    }
    return rows;
}

void ComplianceReportsService::_prescriptionRows(const std::optional<QDateTime> &from,
    const std::optional<QDateTime> &to, Rows *full, Rows *h1, Rows *controlled) const
{
    const std::shared_ptr<sqlite::Database> db = database();
    compliance::ReadTransaction read(*db);

    const compliance::PeriodCondition period = saleDateCondition(userId(), from, to);
    // With a period the snapshots are found by their row ids; the unary plus keeps the
    // planner from walking every snapshot of the shop through the owner column instead.
    const QString snapshotsWhere = QStringLiteral(" WHERE ")
        + compliance::shopBooks(QStringLiteral("r."), !period.sql.isEmpty())
        + QStringLiteral(" AND r.prescription_json IS NOT NULL");
    QVariantList values { userId() };
    values.append(period.values);

    // Adds the rows of one snapshot to the registers asked for; its lines were read with it.
    const auto addSupplies = [&](const Snapshot &snapshot) {
        std::vector<QStringList> schedules; // read for every line, so a damaged list always shows
        for (const compliance::LineValues &line : snapshot.lines)
            schedules.push_back(scheduleCodes(line[Schedules]));
        // A sale without a status is no sale in any register.
        if (snapshot.hasInvoice && snapshot.status.is_null())
            return;
        const bool deleted = !_text(snapshot.deletedAt).isEmpty();
        const QString state = _text(snapshot.status).trimmed().toLower();
        QString documentStatus;
        if (!snapshot.hasInvoice)
            documentStatus = QStringLiteral("Source removed — audit retained");
        else if (deleted)
            documentStatus = QStringLiteral("Deleted — audit retained");
        else
            documentStatus = state;
        // The full register lists supplies; H1 and Schedule X keep cancelled and deleted ones.
        const bool supplied = !snapshot.hasInvoice
            || !(deleted || state == QLatin1String("draft") || state == QLatin1String("cancelled"));

        const auto detail = [&](const char *key) { return snapshot.details.at(key); };
        for (size_t l = 0; l < snapshot.lines.size(); ++l) {
            const compliance::LineValues &line = snapshot.lines[l];
            const QStringList &codes = schedules[l];
            Rows *const targets[]
                = { full && supplied ? full : nullptr, h1 && codes.contains(QStringLiteral("H1")) ? h1 : nullptr,
                      controlled && codes.contains(QStringLiteral("X")) ? controlled : nullptr };
            if (!targets[0] && !targets[1] && !targets[2])
                continue;
            const JsonMap &productName = line[ProductName];
            using compliance::appendField;
            JsonMap row = compliance::newRow(19);
            appendField(row, "invoice_id", snapshot.invoiceId);
            appendField(row, "register_reference", snapshot.serial);
            appendField(row, "invoice_number", snapshot.invoiceNumber);
            appendField(row, "invoice_date", snapshot.saleDate);
            appendField(row, "patient_name", detail("patient_name"));
            appendField(row, "doctor_name", detail("prescriber_name"));
            appendField(row, "prescriber_address", detail("prescriber_address"));
            appendField(row, "doctor_reg_no", detail("prescriber_reg_no"));
            appendField(row, "pharmacist_name", detail("pharmacist_name"));
            appendField(row, "pharmacist_reg_no", detail("pharmacist_reg_no"));
            appendField(row, "medicine_name", productName.is_null() ? line[ItemName] : productName);
            appendField(row, "quantity", line[Quantity]);
            appendField(row, "unit", line[Unit]);
            appendField(row, "line_total", line[Total]);
            appendField(row, "classification", codes.join(QStringLiteral(", ")).toStdString());
            appendField(row, "capture_mode", snapshot.captureMode);
            appendField(row, "captured_at", snapshot.capturedAt);
            appendField(row, "document_status", documentStatus.toStdString());
            appendField(row, "prescription_reference", detail("prescription_reference"));
            // Copies for all but the last register that takes the row; that one gets it.
            Rows *last = nullptr;
            for (Rows *target : targets) {
                if (!target)
                    continue;
                if (last)
                    last->push_back(row);
                last = target;
            }
            last->push_back(std::move(row));
        }
    };

    // One statement reads each snapshot once, with its lines; a snapshot's rows come together.
    sqlite::Statement statement = db->prepare(kSnapshotColumns + compliance::snapshotLinesSelect(kJsonColumn, kLineKeys)
        + kSnapshotsFrom + compliance::snapshotLinesJoin(kJsonColumn) + snapshotsWhere + period.sql);
    statement.bindAll(values);
    std::optional<Snapshot> snapshot;
    while (statement.step()) {
        const JsonMap serial = db::jsonValue(statement.column(Serial));
        if (!snapshot || snapshot->serial != serial) {
            if (snapshot)
                addSupplies(*snapshot);
            snapshot = snapshotOf(statement);
        }
        std::optional<compliance::LineValues> line = compliance::snapshotLine(statement, LineColumns, kLineKeys.size(),
            QStringLiteral("A prescription snapshot holds a line list of the wrong kind."));
        if (line)
            snapshot->lines.push_back(std::move(*line));
    }
    if (snapshot)
        addSupplies(*snapshot);

    if (full) {
        // Doctor sales from before prescription snapshots: listed per line, details never invented.
        const compliance::PeriodCondition dated = compliance::periodCondition(
            QStringLiteral("invoices"), QStringLiteral("i"), QStringLiteral("date"), from, to);
        QVariantList saleValues { userId() };
        saleValues.append(dated.values);
        sqlite::Statement doctorSales = db->prepare(kDoctorSalesSelect + QStringLiteral(" WHERE ")
            + compliance::shopBooks(QStringLiteral("i."), !dated.sql.isEmpty()) + kDoctorSalesRule + dated.sql
            + QStringLiteral(" ORDER BY i.date DESC, i.rowid, ii.rowid"));
        doctorSales.bindAll(saleValues);
        while (doctorSales.step()) {
            const JsonMap doctor = db::jsonValue(doctorSales.column(3));
            if (!_posted(doctorSales.column(5), doctorSales.column(6)) || _text(doctor).trimmed().isEmpty())
                continue;
            JsonMap row = compliance::newRow(13);
            compliance::appendField(row, "invoice_id", db::jsonValue(doctorSales.column(0)));
            compliance::appendField(row, "invoice_number", db::jsonValue(doctorSales.column(1)));
            compliance::appendField(row, "invoice_date", db::jsonValue(doctorSales.column(2)));
            compliance::appendField(row, "doctor_name", doctor);
            compliance::appendField(row, "doctor_reg_no", db::jsonValue(doctorSales.column(4)));
            compliance::appendField(row, "medicine_name", db::jsonValue(doctorSales.column(7)));
            compliance::appendField(row, "quantity", db::jsonValue(doctorSales.column(8)));
            compliance::appendField(row, "unit", db::jsonValue(doctorSales.column(9)));
            compliance::appendField(row, "line_total", db::jsonValue(doctorSales.column(10)));
            compliance::appendField(row, "patient_name", "Not recorded");
            compliance::appendField(row, "capture_mode", "Legacy — details require review");
            compliance::appendField(row, "document_status", "Review required");
            compliance::appendField(row, "prescriber_address", "Not recorded");
            full->push_back(std::move(row));
        }
    }

    for (Rows *target : { full, h1, controlled })
        if (target)
            compliance::orderWithin(*target, "invoice_date", compliance::DateOrder::NewestFirst, from, to);
}

} // namespace tarvello
