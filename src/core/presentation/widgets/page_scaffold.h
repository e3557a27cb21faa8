// The frame most full pages share: a header over scrolling content, and a content
// column of limited width centred in the page.
#pragma once

#include <QtCore/QMargins>
#include <QtCore/QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tarvello::page_scaffold {

struct CentredColumn
{
    QWidget *box = nullptr; // at most the given width, centred in the content
    QVBoxLayout *column = nullptr; // the column's own layout, without margins
};

// Lays `content` out as a column of at most `maxWidth` between two equal stretches.
CentredColumn centredColumn(QWidget *content, int maxWidth, const QMargins &margins, int spacing);

// Makes `page`'s layout the header over `content` in a frameless, vertically scrolling
// area named `scrollName` that never takes the focus itself.
QScrollArea *headerOverScrollingContent(QWidget *page, QWidget *header, QWidget *content, const QString &scrollName);

} // namespace tarvello::page_scaffold
