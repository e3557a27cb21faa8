// The compliance setup dialogs.
#include "features/compliance/presentation/compliance_setup_dialogs.h"

#include "core/presentation/widgets/floating_message.h"
#include "features/compliance/domain/off_ui_thread.h"
#include "features/compliance/presentation/compliance_dialog_style.h"
#include "features/compliance/presentation/compliance_fields_dialog.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include <numeric>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// The fallback looks the service up when the factory is called, not when it is made. Callers run
// the factory inside their try blocks, so a failing lookup is shown like a failing read.
ComplianceServiceFactory factoryOr(ComplianceServiceFactory factory)
{
    if (factory)
        return factory;
    return [] { return ComplianceReportsService::instance(); };
}

// A profile value of the saved map: as it stands (absent when missing), or as text.
std::optional<QString> profileValue(const JsonMap &map, const char *key)
{
    // A map that is no object, a missing key and a null value all count as absent. An empty string
    // in the map is still a value.
    if (!map.is_object() || !map.contains(key) || map.at(key).is_null())
        return std::nullopt;
    return toQString(map.at(key));
}

// Folds absent and empty into the same empty string, for fields where the difference does not
// matter.
QString profileText(const JsonMap &map, const char *key)
{
    return profileValue(map, key).value_or(QString());
}

// Reads the profile off the UI thread, shows it in the generic form and writes it back from the
// form's save callback. The service is held by a shared pointer that the callbacks copy, so it
// outlives each pending call.
Async<void> licenceProfile(QPointer<QWidget> context, bool gstOnly, ComplianceServiceFactory factory)
{
    std::shared_ptr<ComplianceReportsService> service;
    JsonMap profile;
    std::exception_ptr failure;
    try {
        service = factory();
        QFuture<JsonMap> read = offUiThread([service] { return service->getPharmacyLicenceProfile(); });
        profile = co_await read;
    } catch (...) {
        // Kept instead of shown here, so that the single context check below covers both outcomes
        // before any widget is used.
        failure = std::current_exception();
    }
    if (!context)
        co_return;
    if (failure) {
        FloatingMessage::show(
            context, { failureText(failure), message_colours::error, {}, FloatingMessageContent::kDefaultMs, {}, {} });
        co_return;
    }
    ComplianceFieldsForm form;
    form.title = gstOnly ? QStringLiteral("Business & GST Profile") : QStringLiteral("Shop licence & pharmacist");
    form.note = QStringLiteral("Owner-entered details for this shop. Saving does not certify a licence. Use Regular, "
                               "Composition or Unregistered for tax profile.");
    form.labels = PharmacyLicenceSetupDialog::labels(gstOnly);
    // The form is given an object even when the service returned something else, such as null.
    form.initial = profile.is_object() ? profile : JsonMap::object();
    QFuture<std::optional<JsonMap>> answer
        = showComplianceFields(context, std::move(form), [service](const JsonMap &saved) {
              // The four business fields are optional: a key missing from the saved map reaches
              // the service as no value. The licence and pharmacist fields are plain strings, so
              // there a missing key arrives as empty text.
              PharmacyLicenceProfileInput input;
              input.businessName = profileValue(saved, "business_name");
              input.businessAddress = profileValue(saved, "business_address");
              input.businessGstin = profileValue(saved, "business_gstin");
              input.taxProfile = profileValue(saved, "tax_profile");
              input.dlRetail = profileText(saved, "dl_retail");
              input.dlWholesale = profileText(saved, "dl_wholesale");
              input.pharmacistName = profileText(saved, "pharmacist_name");
              input.pharmacistRegNo = profileText(saved, "pharmacist_reg_no");
              input.pharmacistCouncil = profileText(saved, "pharmacist_council");
              input.validity = profileText(saved, "validity");
              // The input is copied into the worker's lambda because this callback returns before
              // the write ends. The form waits on the returned future and stays open if it fails.
              return offUiThread([service, input] { service->savePharmacyLicenceProfile(input); });
          });
    // The saved map is not needed here, as the callback has already stored it. Waiting keeps this
    // method's future unfinished until the form closes, so a caller can read the profile again
    // afterwards.
    co_await answer;
}

} // namespace

// The keys must match those the save callback in licenceProfile() reads; a key renamed in one
// place only would lose its value. The GST form gets the first four pairs, the full form all ten.
std::vector<std::pair<QString, QString>> PharmacyLicenceSetupDialog::labels(bool gstOnly)
{
    std::vector<std::pair<QString, QString>> list = {
        { QStringLiteral("business_name"), QStringLiteral("Business name") },
        { QStringLiteral("business_address"), QStringLiteral("Business address") },
        { QStringLiteral("business_gstin"), QStringLiteral("Business GSTIN") },
        { QStringLiteral("tax_profile"), QStringLiteral("Tax profile") },
    };
    if (!gstOnly) {
        list.emplace_back(QStringLiteral("dl_retail"), QStringLiteral("Retail drug licence"));
        list.emplace_back(QStringLiteral("dl_wholesale"), QStringLiteral("Wholesale drug licence"));
        list.emplace_back(QStringLiteral("pharmacist_name"), QStringLiteral("Registered pharmacist name"));
        list.emplace_back(QStringLiteral("pharmacist_reg_no"), QStringLiteral("Pharmacist registration"));
        list.emplace_back(QStringLiteral("pharmacist_council"), QStringLiteral("Registration council"));
        list.emplace_back(QStringLiteral("validity"), QStringLiteral("Licence validity (DD/MM/YYYY)"));
    }
    return list;
}

QFuture<void> PharmacyLicenceSetupDialog::show(QWidget *context, bool gstOnly, ComplianceServiceFactory service)
{
    return licenceProfile(QPointer<QWidget>(context), gstOnly, factoryOr(std::move(service)));
}

// ---------------------------------------------------------------------------------------
// The entity list
// ---------------------------------------------------------------------------------------

ComplianceEntityModel::ComplianceEntityModel(QObject *parent)
    : QAbstractListModel(parent)
    , _entities(std::make_shared<const std::vector<OwnedEntity>>())
{ }

namespace {

// Used for both display and filtering, so a text copied from a shown row also finds that row.
QString entityLabel(const OwnedEntity &entity)
{
    return entity.name + QStringLiteral(" · ") + entity.id;
}

} // namespace

// The entities sit in an immutable shared vector, and _shown holds the positions that are visible.
// Three entities give _shown 0, 1, 2, so new data always starts unfiltered.
void ComplianceEntityModel::setEntities(std::vector<OwnedEntity> entities)
{
    beginResetModel();
    _entities = std::make_shared<const std::vector<OwnedEntity>>(std::move(entities));
    _shown.resize(_entities->size());
    std::iota(_shown.begin(), _shown.end(), 0);
    endResetModel();
}

// Shares the other model's vector instead of copying it, which matters for long lists. The other
// model's filter is not taken over: every entity is shown here.
void ComplianceEntityModel::setEntities(const ComplianceEntityModel &other)
{
    beginResetModel();
    _entities = other._entities;
    _shown.resize(_entities->size());
    std::iota(_shown.begin(), _shown.end(), 0);
    endResetModel();
}

// Rebuilds _shown from the full list on each call, so shortening the text brings rows back.
// Matches keep their original order. For name "Asha" and id "c12", the text "a · c" is in neither,
// but it holds the dot and is found in the label "Asha · c12".
void ComplianceEntityModel::setFilter(const QString &text)
{
    const QString needle = text.trimmed();
    // A trimmed text can only run across the label's " · " when it holds the dot itself;
    // any other match lies inside the name or the id.
    const bool acrossSeparator = needle.contains(QChar(0x00B7));
    // The whole set of rows may change, so views are told to drop their indexes instead of getting
    // single inserts and removals.
    beginResetModel();
    _shown.clear();
    const std::vector<OwnedEntity> &entities = *_entities;
    for (int i = 0; i < int(entities.size()); ++i) {
        const OwnedEntity &entity = entities[size_t(i)];
        if (needle.isEmpty() || entity.name.contains(needle, Qt::CaseInsensitive)
            || entity.id.contains(needle, Qt::CaseInsensitive)
            || (acrossSeparator && entityLabel(entity).contains(needle, Qt::CaseInsensitive)))
            _shown.push_back(i);
    }
    endResetModel();
}

int ComplianceEntityModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_shown.size());
}

int ComplianceEntityModel::entityCount() const
{
    // Counts the whole list whatever the filter; rowCount() gives the filtered number.
    return int(_entities->size());
}

QVariant ComplianceEntityModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // A row is a position in _shown, not in the entities. With _shown holding 2 and 5, row 1 is
    // entity 5.
    const OwnedEntity &entity = (*_entities)[size_t(_shown[size_t(index.row())])];
    // The edit role is answered too because QCompleter matches and completes on it by default.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return entityLabel(entity);
    if (role == IdRole)
        return entity.id;
    return {};
}

QString ComplianceEntityModel::idAt(int row) const
{
    // Any row out of range, including the -1 of an empty selection, gives an empty id, which
    // choose() treats as no choice.
    return row >= 0 && row < rowCount() ? (*_entities)[size_t(_shown[size_t(row)])].id : QString();
}

// ---------------------------------------------------------------------------------------
// The entity setup dialog
// ---------------------------------------------------------------------------------------

ComplianceEntitySetupDialog *ComplianceEntitySetupDialog::show(
    QWidget *context, bool supplierMode, ComplianceServiceFactory service)
{
    auto *dialog = new ComplianceEntitySetupDialog(context, supplierMode, std::move(service));
    // The dialog deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that without a guard such as QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->present();
    return dialog;
}

ComplianceEntitySetupDialog::ComplianceEntitySetupDialog(
    QWidget *context, bool supplierMode, ComplianceServiceFactory service)
    : OverlayDialog(context)
    , _supplierMode(supplierMode)
    , _factory(factoryOr(std::move(service)))
{
    setObjectName(QStringLiteral("complianceEntitySetupDialog"));
    setWindowTitle(
        supplierMode ? QStringLiteral("Supplier licence") : QStringLiteral("Reviewed medicine classification"));
    QFrame *card = compliance_style::card(QStringLiteral("complianceEntityCard"), isDark(context));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(palette::spacing::kMedium);
    layout->addWidget(
        compliance_style::label(windowTitle(), QStringLiteral("title"), QStringLiteral("complianceEntityTitleLabel")));

    // load() picks the pages by index: 0 is the loading text, 1 the form, 2 the empty page after a
    // failed read. The order in which they are added must stay in step with it.
    _body = new QStackedWidget;
    _body->addWidget(compliance_style::label(
        QStringLiteral("Loading..."), QStringLiteral("muted"), QStringLiteral("complianceEntityLoadingLabel")));
    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(palette::spacing::kSmall);
    formLayout->addWidget(compliance_style::label(supplierMode
            ? QStringLiteral("Select the existing Party; no duplicate supplier will be created.")
            : QStringLiteral("Use verified current classification. A medicine name alone is not sufficient. Empty "
                             "selection records a reviewed non-scheduled product."),
        QStringLiteral("note"), QStringLiteral("complianceEntityGuidanceLabel")));
    formLayout->addWidget(
        compliance_style::label(supplierMode ? QStringLiteral("Search supplier") : QStringLiteral("Search product"),
            QStringLiteral("caption")));

    // Two models share one entity list. This one is filtered by typing and feeds the completer;
    // allEntities stays complete for the combo's own drop-down, so a filter never resets the model
    // under the combo.
    _model = new ComplianceEntityModel(this);
    auto *allEntities = new ComplianceEntityModel(this);
    _combo = new QComboBox;
    _combo->setObjectName(QStringLiteral("complianceEntityComboBox"));
    _combo->setEditable(true);
    // Typed text must not become an entry, since only existing entities can be chosen.
    _combo->setInsertPolicy(QComboBox::NoInsert);
    _combo->setModel(allEntities);
    _combo->setCurrentIndex(-1);
    _combo->lineEdit()->setPlaceholderText(
        supplierMode ? QStringLiteral("Search supplier") : QStringLiteral("Search product"));
    // Tens of thousands of entries: no width measured over every entry, rows of one height.
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _combo->setMinimumContentsLength(24);
    // Uniform sizes let the view measure one row for all, and batched layout spreads the work so
    // that the list stays responsive.
    auto *comboList = new QListView;
    comboList->setUniformItemSizes(true);
    comboList->setLayoutMode(QListView::Batched);
    _combo->setView(comboList);
    _completer = new QCompleter(_model, this);
    auto *popup = new QListView;
    popup->setUniformItemSizes(true);
    popup->setLayoutMode(QListView::Batched);
    _completer->setPopup(popup);
    // The completer shows every row it is given, because setFilter() has already selected them.
    // Its own prefix matching would drop matches in the middle of a name or in the id.
    _completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
    _combo->setCompleter(_completer);
    // textEdited fires for the user's typing only, so text set by the program does not open the
    // popup. The filter runs first, so that the popup opens on the new rows.
    connect(_combo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        _model->setFilter(text);
        _completer->complete();
    });
    // The index belongs to the completer's own completion model, so the id is fetched by role and
    // not by row number.
    connect(_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
        [this](const QModelIndex &index) { choose(index.data(ComplianceEntityModel::IdRole).toString()); });
    // The drop-down is unfiltered, so its row numbers fit allEntities and not _model. The signal
    // reports the user's choices only; setCurrentIndex() in load() does not trigger it.
    connect(_combo, &QComboBox::activated, this, [this, allEntities](int row) { choose(allEntities->idAt(row)); });
    formLayout->addWidget(_combo);

    // For a supplier _ticks stays empty, so the loops over it elsewhere do nothing.
    if (!supplierMode) {
        auto *ticks = new QHBoxLayout;
        for (const QString &code : { QStringLiteral("H"), QStringLiteral("H1"), QStringLiteral("X") }) {
            QCheckBox *box = compliance_style::checkBox(
                QStringLiteral("Schedule ") + code, QStringLiteral("schedule") + code + QStringLiteral("CheckBox"));
            // toggled also fires when the program sets a box. readSetup() relies on this to fill
            // _ticked, while choose() blocks it.
            connect(box, &QCheckBox::toggled, this, [this, code](bool on) { tick(code, on); });
            ticks->addWidget(box);
            _ticks.emplace_back(code, box);
        }
        ticks->addStretch(1);
        formLayout->addLayout(ticks);
    }
    const QString fieldLabel = supplierMode ? QStringLiteral("Verified supplier drug licence")
                                            : QStringLiteral("Classification source / review reference");
    formLayout->addWidget(compliance_style::label(fieldLabel, QStringLiteral("caption")));
    _text = new QLineEdit;
    _text->setObjectName(QStringLiteral("complianceEntityLineEdit"));
    _text->setAccessibleName(fieldLabel);
    connect(_text, &QLineEdit::returnPressed, this, &ComplianceEntitySetupDialog::save);
    formLayout->addWidget(_text);
    _body->addWidget(form);
    _body->addWidget(new QWidget); // a failed read: no list
    layout->addWidget(_body);

    _error = compliance_style::label(QString(), QStringLiteral("error"), QStringLiteral("complianceEntityErrorLabel"));
    _error->hide();
    layout->addWidget(_error);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = compliance_style::button(
        QStringLiteral("Cancel"), QStringLiteral("plain"), QStringLiteral("complianceEntityCancelButton"));
    connect(_cancel, &QPushButton::clicked, this, &ComplianceEntitySetupDialog::reject);
    _save = compliance_style::button(QStringLiteral("Save reviewed details"), QStringLiteral("primary"),
        QStringLiteral("complianceEntitySaveButton"));
    // Stays disabled until load() succeeds, as there is nothing to choose before that.
    _save->setEnabled(false);
    connect(_save, &QPushButton::clicked, this, &ComplianceEntitySetupDialog::save);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    layout->addLayout(actions);

    setContent(card);
    // Focus has to wait for this signal because the combo's page is hidden while the list loads.
    connect(this, &ComplianceEntitySetupDialog::entitiesLoaded, this, [allEntities, this] {
        Q_UNUSED(allEntities);
        _combo->setFocus();
    });
    // Comes last because load() works on the body, error label and save button made above.
    load();
}

ComplianceEntitySetupDialog::~ComplianceEntitySetupDialog() = default;

QSize ComplianceEntitySetupDialog::contentSize(QSize area) const
{
    // Leaves 16 pixels free in each direction: in an area 700 high the dialog is at most 684 high,
    // and less when its content needs less.
    return QSize(qMin(kWidth, area.width() - 16), qMin(content()->sizeHint().height(), area.height() - 16));
}

std::shared_ptr<ComplianceReportsService> ComplianceEntitySetupDialog::service()
{
    // Created at first use and then kept, so load, setup read and save go to the same service. If
    // the factory throws, nothing is stored and the next call tries again.
    if (!_service)
        _service = _factory();
    return _service;
}

QString ComplianceEntitySetupDialog::errorText() const
{
    // isHidden() reflects the label's own hide and show state, so the text is reported even while
    // the dialog itself is not on screen.
    return _error->isHidden() ? QString() : _error->text();
}

void ComplianceEntitySetupDialog::setError(const QString &text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
    // The error line changes the card's height, which contentSize() derives from the size hint.
    relayout();
}

// Locks every input during a write, so the screen keeps matching the values that store() copied.
void ComplianceEntitySetupDialog::setSaving(bool saving)
{
    _saving = saving;
    _combo->setEnabled(!saving);
    for (const auto &[code, box] : _ticks)
        box->setEnabled(!saving);
    _text->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    // Ending a save must not enable the button when the list was never loaded.
    _save->setEnabled(!saving && _loaded);
    _save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save reviewed details"));
}

void ComplianceEntitySetupDialog::tick(const QString &code, bool on)
{
    // Removing first keeps each code in the list once. The order is that of ticking: H, X, then H
    // off and on again gives X, H.
    _ticked.removeAll(code);
    if (on)
        _ticked.append(code);
}

// Reads the names off the UI thread, fills both models and only then unlocks the form. On failure
// _loaded stays false, so save() does nothing, and the empty page is shown with the error below
// it.
Async<void> ComplianceEntitySetupDialog::load()
{
    std::vector<OwnedEntity> rows;
    try {
        std::shared_ptr<ComplianceReportsService> reads = service();
        const QString table = _supplierMode ? QStringLiteral("contacts") : QStringLiteral("products");
        QFuture<std::vector<OwnedEntity>> read
            = offUiThread([reads, table] { return reads->getOwnedEntityNames(table); });
        rows = co_await read;
    } catch (...) {
        setError(failureText(std::current_exception()));
        _body->setCurrentIndex(2);
        co_return;
    }
    _model->setEntities(std::move(rows));
    // The cast holds because the constructor gave the combo a ComplianceEntityModel; another model
    // type there would break it. Only the pointer to the list is passed on.
    static_cast<ComplianceEntityModel *>(_combo->model())->setEntities(*_model);
    // No entity may look chosen after the models are filled, because _selectedId is still empty.
    _combo->setCurrentIndex(-1);
    _loaded = true;
    _body->setCurrentIndex(1);
    _save->setEnabled(true);
    relayout();
    // Sent last, so listeners find the form visible and the save button enabled.
    Q_EMIT entitiesLoaded();
}

// Clears everything entered for the previous entity before the new one's details are read, so they
// cannot be saved under the wrong id. An empty id counts as no choice.
void ComplianceEntitySetupDialog::choose(const std::optional<QString> &id)
{
    _selectedId = id && !id->isEmpty() ? id : std::nullopt;
    for (const auto &[code, box] : _ticks) {
        // Without the blocker each cleared box would call tick(); the list is emptied in one step
        // below instead.
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    _ticked.clear();
    _text->clear();
    if (_selectedId)
        readSetup(*_selectedId);
}

// Takes the id by value, because it is compared with the current choice after the read, when the
// caller's string may have changed.
Async<void> ComplianceEntitySetupDialog::readSetup(QString id)
{
    JsonMap setup;
    try {
        std::shared_ptr<ComplianceReportsService> reads = service();
        QFuture<JsonMap> read
            = offUiThread([reads, id, supplier = _supplierMode] { return reads->entitySetup(id, supplier); });
        setup = co_await read;
    } catch (...) {
        setError(failureText(std::current_exception()));
        co_return;
    }
    // A read that returns after another choice is dropped.
    if (_selectedId != id)
        co_return;
    _text->setText(profileText(setup, _supplierMode ? "licence" : "reference"));
    if (!_supplierMode) {
        QStringList codes;
        // The schedules arrive as text holding a JSON array. Parsing runs with exceptions off, so
        // malformed text gives a discarded value, which is no array and leaves all boxes clear.
        // Entries that are not strings are skipped.
        const QString json = profileText(setup, "schedules_json");
        if (!json.isEmpty()) {
            const JsonMap list = JsonMap::parse(json.toStdString(), nullptr, false);
            if (list.is_array())
                for (const JsonMap &code : list)
                    if (code.is_string())
                        codes.append(toQString(code));
        }
        // Looping over the codes first makes tick() run in their order: "H1", "H" leaves _ticked
        // as H1, H although the boxes stand as H, H1, X. Codes without a box are ignored, and a
        // repeated one changes nothing.
        for (const QString &code : codes)
            for (const auto &[name, box] : _ticks)
                if (name == code)
                    box->setChecked(true); // in the saved order
    }
    Q_EMIT setupLoaded(id);
}

void ComplianceEntitySetupDialog::save()
{
    // The Return key in the text field also leads here, so the button's disabled state alone would
    // not guard against an early or second save.
    if (_saving || !_loaded)
        return;
    if (!_selectedId) {
        setError(QStringLiteral("Select an existing ")
            + (_supplierMode ? QStringLiteral("supplier.") : QStringLiteral("product.")));
        return;
    }
    store();
}

// Expects the checks of save() to have passed; it dereferences _selectedId without testing it.
Async<void> ComplianceEntitySetupDialog::store()
{
    setSaving(true);
    setError(QString());
    try {
        std::shared_ptr<ComplianceReportsService> writes = service();
        // Id, text and codes are copied on the UI thread before the write starts, so the worker
        // touches neither widgets nor members.
        const QString id = *_selectedId;
        const QString text = _text->text();
        // An empty code list is passed on as it is; the guidance text describes that as a reviewed
        // non-scheduled product.
        QFuture<void> write = _supplierMode
            ? offUiThread([writes, id, text] { writes->saveSupplierLicence(id, text); })
            : offUiThread([writes, id, codes = _ticked, text] { writes->saveMedicineRules(id, codes, text); });
        co_await write;
    } catch (...) {
        setError(failureText(std::current_exception()));
        // Unlocks the form with the entered values intact, so the user can correct them or try
        // again.
        setSaving(false);
        co_return;
    }
    // Only the flag is reset; the controls stay disabled because the dialog closes next.
    _saving = false;
    accept();
}

} // namespace tarvello
