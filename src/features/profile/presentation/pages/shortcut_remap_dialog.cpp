// The shortcut remap dialog.
#include "features/profile/presentation/pages/shortcut_remap_dialog.h"

#include "core/services/keyboard_shortcut_service.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

QString labelOf(const QString &actionId)
{
    for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
        if (action.actionId == actionId)
            return action.label;
    }
    return actionId;
}

} // namespace

// The service is held by reference and must outlive the dialog. _combo starts as the current
// shortcut, so saving without a key press writes the same value back.
ShortcutRemapDialog::ShortcutRemapDialog(KeyboardShortcutService &service, const QString &actionId, QWidget *parent)
    : QDialog(parent)
    , _service(service)
    , _actionId(actionId)
    , _combo(service.getShortcut(actionId))
{
    setObjectName(QStringLiteral("shortcutRemapDialog"));
    setWindowTitle(QStringLiteral("Press Any Key"));
    setModal(true);
    setFixedWidth(440);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("⌨ Press Any Key"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(labelOf(actionId), this));
    _comboLabel = new QLabel(_combo, this);
    _comboLabel->setObjectName(QStringLiteral("comboLabel"));
    _comboLabel->setAlignment(Qt::AlignCenter);
    _comboLabel->setProperty("role", QStringLiteral("keyCap"));
    _comboLabel->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800; padding: 14px;"));
    layout->addWidget(_comboLabel);
    auto *hint = new QLabel(
        QStringLiteral("Press any single key (e.g. F9, +) or key combination (e.g. Ctrl+K) on your keyboard."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    _warning = new QLabel(this);
    _warning->setObjectName(QStringLiteral("conflictLabel"));
    _warning->setWordWrap(true);
    _warning->setProperty("role", QStringLiteral("warningBox"));
    _warning->hide();
    layout->addWidget(_warning);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new QPushButton(QStringLiteral("Save Shortcut"), this);
    save->setObjectName(QStringLiteral("saveShortcutButton"));
    // Every key belongs to the capture, so the buttons never take the focus.
    for (QPushButton *button : { cancel, save }) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ShortcutRemapDialog::save);
    layout->addLayout(actions);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

// Turns a key press into the text form of a shortcut, or an empty string when there is nothing to
// capture yet, as with a modifier on its own. The prefixes come in a fixed order, Ctrl, Alt,
// Shift, so the order of pressing does not matter: Shift, then Ctrl, then K still gives
// "Ctrl+Shift+K".
QString ShortcutRemapDialog::comboForEvent(const QKeyEvent &event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return {};
    default:
        break;
    }
    const Qt::KeyboardModifiers held = event.modifiers();
    QString prefix;
    // Meta is written as Ctrl too, so Meta+K and Ctrl+K both give "Ctrl+K".
    if (held & (Qt::ControlModifier | Qt::MetaModifier))
        prefix += QStringLiteral("Ctrl+");
    if (held & Qt::AltModifier)
        prefix += QStringLiteral("Alt+");
    if (held & Qt::ShiftModifier)
        prefix += QStringLiteral("Shift+");

    QString name;
    // The text is tested as well because a layout may report another key code for a typed plus.
    // Insert is named by hand since Qt's portable name is "Ins", and Space since the upper-casing
    // below would make it "SPACE". Delete does go through that path and becomes "DEL".
    if (key == Qt::Key_Plus || event.text() == QStringLiteral("+"))
        name = QStringLiteral("+");
    else if (key == Qt::Key_Space)
        name = QStringLiteral("Space");
    else if (key == Qt::Key_Insert)
        name = QStringLiteral("Insert");
    else
        name = QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
    // Keys without a portable name fall back to the text they type. If that is empty as well, the
    // prefix is dropped too, so a bare "Ctrl+" is never returned.
    if (name.isEmpty())
        name = event.text().toUpper();
    return name.isEmpty() ? QString() : prefix + name;
}

// Tab has to be caught at this level because QWidget::event moves the focus before keyPressEvent
// is reached. As a result Tab cannot be chosen as a shortcut, with or without modifiers.
bool ShortcutRemapDialog::event(QEvent *event)
{
    // Tab would move the focus away from the capture; it is swallowed here.
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QDialog::event(event);
}

void ShortcutRemapDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // Escape closes without saving, whatever modifiers are held, and so cannot be assigned. Return
    // gets no such treatment: its first press is captured as "RETURN" and does not reach QDialog's
    // own handling of that key.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    const QString combo = comboForEvent(*event);
    if (!combo.isEmpty())
        capture(combo);
}

// Shows the combination and looks for another action that uses it; nothing is written to the
// service until save(). The comparison ignores letter case, so a stored "ctrl+k" clashes with a
// captured "Ctrl+K".
void ShortcutRemapDialog::capture(const QString &combo)
{
    _combo = combo;
    // Drops the clash found for an earlier key; otherwise its warning would stay up for a free
    // one.
    _conflict.clear();
    for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
        if (action.actionId == _actionId)
            continue;
        if (_service.getShortcut(action.actionId).compare(combo, Qt::CaseInsensitive) == 0) {
            _conflict = action.label;
            break;
        }
    }
    _comboLabel->setText(combo);
    _warning->setText(
        QStringLiteral("⚠ Already used by \"") + _conflict + QStringLiteral("\". Saving will reassign it."));
    _warning->setVisible(!_conflict.isEmpty());
    // The dialog is a window of its own: it takes the height the warning needs (or gives
    // it back) rather than squeezing the key into the room it had.
    adjustSize();
}

void ShortcutRemapDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A theme or font dressed on the open dialog changes what its texts need; the fit waits
    // until every child has been dressed.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &QWidget::adjustSize, Qt::QueuedConnection);
}

// Swaps rather than overwrites: if the edited action has F2 and another has F9, saving F9 gives
// the other F2 and the edited one F9. The old key is read before the first write, as it could not
// be read back afterwards.
void ShortcutRemapDialog::save()
{
    // Reassigning: the action that had this combination takes the edited action's old
    // one, so no two actions ever share a key and none is left without one.
    const QString previous = _service.getShortcut(_actionId);
    for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
        if (action.actionId != _actionId
            && _service.getShortcut(action.actionId).compare(_combo, Qt::CaseInsensitive) == 0)
            _service.setShortcut(action.actionId, previous);
    }
    _service.setShortcut(_actionId, _combo);
    accept();
    // Listeners run after the shortcuts have been passed to the service and the dialog has been
    // accepted.
    Q_EMIT saved(_actionId, _combo);
}

} // namespace tarvello
