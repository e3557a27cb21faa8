// The invoice studio, the invoice desk's third tab: templates by category, accent
// swatches, the invoice title, the printed blocks, the signature, and the live sample
// beside the controls (from a window width of 900) or below them, ending with "Save
// Settings".
#pragma once

#include "core/utils/json_map.h"
#include "features/invoices/domain/invoice_studio.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tarvello {

class InvoiceSampleView;
class SettingsBloc;
class TapTarget;
class ToggleSwitch;

class InvoiceStudioTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceStudioTab)

public:
    // From this window width on the sample stands beside the controls.
    static constexpr int kSideBySideWidth = 900;
    // Below this window width the column ends with the larger bottom space.
    static constexpr int kNarrowWidth = 600;
    static constexpr int kNarrowBottomSpace = 112;
    static constexpr int kBottomSpace = 10;

    struct Deps
    {
        // Read for the starting choices and the shop's details; sent the one save event.
        SettingsBloc *settings = nullptr;
        // The template list; the document service's when left empty.
        std::function<QList<JsonMap>()> templates;
        // Asks for a signature file and returns it as base64 text, nothing when cancelled;
        // throws with the sentence to show. studio_signature::pick when left empty.
        std::function<std::optional<QString>()> pickSignature;
    };

    // The choices start from the settings as they are now.
    explicit InvoiceStudioTab(Deps deps, QWidget *parent = nullptr);

    const invoice_studio::StudioChoices &choices() const { return _choices; }
    InvoiceSampleView *sampleView() const { return _sample; }
    bool isSideBySide() const { return _sideBySide; }
    int bottomSpace() const;
    bool isSaving() const { return _saving; }

    // Chooses the category, the template or the swatch as their controls do.
    void selectCategory(const QString &category);
    void selectTemplate(const QString &templateId);
    void selectAccent(const QString &hex);
    void pickSignature();
    void removeSignature();
    // Sends one UpdateInvoiceCustomization and, once the holder has handled it, shows the
    // success message, or the holder's error in red.
    void save();

Q_SIGNALS:
    // A save ended: after the success message or the error (tests wait for it).
    void saveFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildBanner(QWidget *parent);
    QWidget *buildControls(QWidget *parent);
    QWidget *buildOptionsCard(QWidget *parent);
    QWidget *buildPreviewCard(QWidget *parent);
    ToggleSwitch *addSwitch(QBoxLayout *layout, QWidget *parent, const QString &label, const char *objectName,
        bool invoice_studio::StudioChoices::*field, QLabel **subtitle = nullptr, bool isBold = false);
    void rebuildStrip();
    void refresh();
    void refreshStrip();
    void refreshSwatches();
    void refreshSignature();
    void refreshSample();
    void restyle();
    void applyWidth();
    void showMessage(const QString &text, bool error);
    void finishSave();

    Deps _deps;
    QList<invoice_studio::StudioTemplate> _templates;
    invoice_studio::StudioChoices _choices;
    bool _dark = false;
    bool _sideBySide = false;
    bool _saving = false;
    std::optional<QString> _saveError;
    QMetaObject::Connection _onError;
    QMetaObject::Connection _onIdle;

    QScrollArea *_scroll = nullptr;
    QBoxLayout *_body = nullptr;
    QWidget *_bottomSpacer = nullptr;
    QWidget *_banner = nullptr;
    QList<QPushButton *> _chips;
    QScrollArea *_stripScroll = nullptr;
    QWidget *_strip = nullptr;
    QHBoxLayout *_stripLayout = nullptr;
    QList<TapTarget *> _cards;
    QObject *_cardRow = nullptr; // moves the focus through the cards
    std::optional<QString> _stripStyledFor; // the template the cards were dressed for
    QList<QPushButton *> _swatches;
    QWidget *_optionsCard = nullptr;
    QLineEdit *_title = nullptr;
    QList<QPair<ToggleSwitch *, bool invoice_studio::StudioChoices::*>> _switches;
    QLabel *_logoSubtitle = nullptr;
    QWidget *_qrRow = nullptr;
    QComboBox *_qrPosition = nullptr;
    QWidget *_bankRow = nullptr;
    QComboBox *_bankOrder = nullptr;
    QWidget *_signatureRow = nullptr;
    QLabel *_signatureBox = nullptr;
    QPushButton *_uploadSignature = nullptr;
    QPushButton *_removeSignature = nullptr;
    QWidget *_previewCard = nullptr;
    QLabel *_pill = nullptr;
    QLabel *_designLine = nullptr;
    InvoiceSampleView *_sample = nullptr;
    QPushButton *_save = nullptr;
};

} // namespace tarvello
