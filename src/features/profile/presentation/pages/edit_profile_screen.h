// "Business Profile": the shop's store type, contact details and invoice terms, the UPI id
// with a live payment QR, the (not yet editable) bank details and the authorised signature.
#pragma once

#include "features/profile/presentation/widgets/upi_qr_preview.h"

#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;

namespace tarvello {

class FileSelector;
class SettingsBloc;
struct UpdateBusinessDetails;
struct UpdateInvoiceCustomization;
class StoreTypeTile;

class EditProfileScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditProfileScreen)

public:
    static constexpr int kWideLayoutWidth = 768;
    static constexpr int kMaxContentWidth = 1350;

    struct Deps
    {
        SettingsBloc *settings = nullptr; // read once when the page opens; written by tile taps and Save
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        // A note over the window: blue, or red for an error; it outlives the page.
        std::function<void(const QString &text, bool isError)> showMessage;
        FileSelector *files = nullptr; // the platform's file selector when null
        UpiQrPreview::Encoder encodeQr; // encodeQrCode when empty
    };

    // `initialSection`: the link's "tab", else "section" value; none shows every section.
    EditProfileScreen(Deps deps, std::optional<QString> initialSection, QWidget *parent = nullptr);
    ~EditProfileScreen() override;

    bool isWideLayout() const { return _wide; }
    int selectedSection() const { return _section; }
    bool isSaving() const { return _saving; }
    const QString &selectedStoreType() const { return _storeType; }
    const std::optional<QString> &signature() const { return _signature; }
    // The link last handed to the QR encoder, or none while no QR shows.
    std::optional<QString> upiPreviewLink() const;
    // What the signature preview shows: "" for an image, else its text.
    QString signaturePreviewText() const;
    int storeTilesPerRow() const { return _tilesPerRow; }

    // The pill of section key `key` ("profile", "upi", "bank", "signature"), as a tap.
    void scrollToSection(const QString &key);
    // Goes back a page, else to the More screen; nothing is saved.
    void goBack();
    void save();
    // Hands the checked details to the settings holder.
    void commitSave(const UpdateBusinessDetails &details, const UpdateInvoiceCustomization &signature);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSectionBar(QWidget *parent);
    QWidget *buildProfileSection(QWidget *parent);
    QWidget *buildUpiSection(QWidget *parent);
    QWidget *buildBankSection(QWidget *parent);
    QWidget *buildSignatureSection(QWidget *parent);
    void loadFromSettings();
    void selectSection(int index);
    void applyWidth();
    void arrangeTiles();
    void chooseStoreType(const QString &value);
    void refreshUpiPreview();
    void refreshSignature();
    void pickSignature();
    void finishSave();
    void message(const QString &text, bool isError);
    void restyle();

    Deps _deps;
    bool _wide = false;
    int _section = -1;
    QString _storeType = QStringLiteral("Retail & Grocery");
    std::optional<QString> _signature;
    bool _saving = false;
    bool _writing = false; // events sent that the settings holder has not finished
    QString _writeError; // the holder's first failure since the last write began
    int _tilesPerRow = 1;
    bool _dark = false;

    QWidget *_headerBox = nullptr;
    QWidget *_bottomBar = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_column = nullptr;
    QPropertyAnimation *_scrollAnimation = nullptr;
    QPushButton *_barSave = nullptr;
    QList<QPushButton *> _saveButtons;
    std::array<QPushButton *, 4> _pills {};
    std::array<QWidget *, 4> _sections {};
    QList<QBoxLayout *> _pairs;
    QWidget *_tileCard = nullptr;
    QGridLayout *_tileGrid = nullptr;
    QList<StoreTypeTile *> _tiles;
    QLineEdit *_businessName = nullptr;
    QLineEdit *_userName = nullptr;
    QLineEdit *_phone = nullptr;
    QLineEdit *_gstin = nullptr;
    QLabel *_gstinError = nullptr;
    QPlainTextEdit *_address = nullptr;
    QPlainTextEdit *_terms = nullptr;
    QLineEdit *_upiId = nullptr;
    QWidget *_qrPanel = nullptr;
    UpiQrPreview *_qr = nullptr;
    QLineEdit *_bankName = nullptr;
    QLineEdit *_bankAccount = nullptr;
    QLineEdit *_bankIfsc = nullptr;
    QLabel *_noticeTitle = nullptr;
    QLabel *_signaturePreview = nullptr;
    QPushButton *_uploadSignature = nullptr;
    QPushButton *_removeSignature = nullptr;
};

} // namespace tarvello
