// The desktop navigation rail: icon entries with tooltips, the active area highlighted,
// the update marker and the assistant button.
#pragma once

#include <QtWidgets/QFrame>

#include <functional>

class QToolButton;

namespace tarvello {

class RouterService;

class AppSidebar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebar)

public:
    enum class Entry {
        dashboard,
        inventory,
        parties,
        customers,
        allParties,
        sales,
        newBill,
        invoices,
        reports,
        team,
        settings
    };

    explicit AppSidebar(RouterService &router, QWidget *parent = nullptr);

    // Builds what the assistant sheet shows (the assistant's area registers it); the sheet
    // names the panel until one is registered. The widget gets the focus when the sheet opens.
    using AssistantBuilder = std::function<QWidget *(RouterService &router, QWidget *sheet)>;
    static void setAssistantBuilder(AssistantBuilder builder);

    // Whether an entry is highlighted for a location (may be empty) and the shell's branch.
    static bool isEntryActive(Entry entry, const QString &location, int branchIndex);

    // The tooltip of the new-bill or inventory entry, naming the key the shortcut table
    // holds for it now (empty for the other entries, whose tooltips name no key).
    static QString tooltip(Entry entry);

    void update(const QString &location, int branchIndex);
    QToolButton *button(Entry entry) const;
    // The frame around a group's icon and entries (parties, sales), marked active with it.
    QFrame *groupFrame(Entry entry) const;
    bool isUpdateDotShown() const;

private:
    void addEntry(Entry entry, const char *objectName, const QString &icon, const QString &tooltip, int branch,
        const QString &target, bool subEntry = false);
    void openAssistant();
    void offerOnlyWhatMayOpen();
    void nameTheKeys();
    // Entries added between these go into one framed group; the first is the group's own.
    void beginGroup(Entry entry);
    void endGroup();
    static AssistantBuilder &assistantBuilder();

    RouterService &_router;
    QHash<int, QToolButton *> _buttons;
    QHash<int, QFrame *> _groups;
    QFrame *_group = nullptr; // the group being built
    QHash<int, QString> _targets;
    QWidget *_updateDot = nullptr;
};

} // namespace tarvello
