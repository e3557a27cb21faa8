// The party directory: customers and vendors with their dues and key figures, and the
// doctor page.
#pragma once

#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tarvello {

class DoctorsTab;
class ImmersiveScreenHeader;
class PartiesRepository;
class SettingsBloc;

class ContactListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactListScreen)

public:
    static constexpr int kDoctorsTab = 3;

    struct Deps
    {
        ContactBloc *contacts = nullptr;
        SettingsBloc *settings = nullptr; // the currency symbol; "₹" without one
        std::shared_ptr<PartiesRepository> books; // the doctor page's reads and writes
        // Replaces the current location, or opens one on top (Back returns here).
        std::function<void(const QString &location)> go;
        std::function<void(const QString &location, const QVariant &extra)> push;
        std::function<void(const QString &text)> showSuccess;
    };

    // `initialTab`: 0 All Parties, 1 Customers, 2 Vendors, 3 doctors (held to 0..3).
    ContactListScreen(Deps deps, int initialTab, QWidget *parent = nullptr);

    // The route asked for another tab while the page stays open (held to 0..2).
    void setInitialTab(int tab);
    int currentTab() const;
    // How many figure cards stand in one row (4 from 960 wide, else 2).
    int cardColumns() const { return _columns; }
    DoctorsTab *doctorsTab() const { return _doctors; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderContent(const QList<Contact> &contacts);
    QWidget *buildList(const QList<Contact> &contacts, bool isVendorsTab, QWidget *parent);
    QWidget *buildRow(const Contact &contact, QWidget *parent);
    void placeCards();
    void selectTab(int tab);
    void addParty();
    QString symbol() const;

    Deps _deps;
    ImmersiveScreenHeader *_header = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QWidget *_emptyView = nullptr;
    QWidget *_contentView = nullptr;
    QWidget *_cards = nullptr;
    QGridLayout *_cardGrid = nullptr;
    QList<QPushButton *> _cardButtons;
    QStackedWidget *_pages = nullptr;
    QList<QWidget *> _partyPages;
    DoctorsTab *_doctors = nullptr;
    int _columns = 0;
    int _tab = 0;
};

} // namespace tarvello
