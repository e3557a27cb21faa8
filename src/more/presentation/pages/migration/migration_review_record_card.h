// One staged record on a record tab: its title, type, locator and date, expanding to the
// indented JSON of its review suggestions, normalized and raw payloads.
#pragma once

#include "more/presentation/pages/migration/migration_review_widgets.h"

#include <QtCore/QVariantMap>

class QLabel;

namespace tarvello::migration_review {

// The payloads are decoded when the card is made; the JSON text only when it first expands.
class RecordCard final : public ActivatableCard
{
    Q_OBJECT

public:
    explicit RecordCard(QVariantMap row, QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    QString title() const;

private:
    QVariantMap _row;
    QString _source;
    QLabel *_title;
    QLabel *_chevron;
    QWidget *_detail = nullptr;
    bool _expanded = false;
};

} // namespace tarvello::migration_review
