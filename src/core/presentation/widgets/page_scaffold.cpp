// The shared page frame.
#include "core/presentation/widgets/page_scaffold.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello::page_scaffold {

CentredColumn centredColumn(QWidget *content, int maxWidth, const QMargins &margins, int spacing)
{
    // `content` must not have a layout yet, since Qt refuses to install a second one.
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(margins);
    CentredColumn made;
    made.box = new QWidget;
    made.box->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    // The factor of 100 against 1 on each side gives the box nearly all the width until `maxWidth`
    // stops it; what is left then splits evenly. With a limit of 600 in 1000 free pixels, each
    // side gets 200.
    centre->addWidget(made.box, 100);
    centre->addStretch(1);
    made.column = new QVBoxLayout(made.box);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(spacing);
    return made;
}

QScrollArea *headerOverScrollingContent(QWidget *page, QWidget *header, QWidget *content, const QString &scrollName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(scrollName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Without a sideways bar, content whose minimum width exceeds the viewport is cut off at the
    // edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(scroll, 1);
    return scroll;
}

} // namespace tarvello::page_scaffold
