// Checks of what a screen shows.
#include "support/widget_checks.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>
#include <QtWidgets/QTabBar>

#include <algorithm>
#include <cmath>

namespace tarvello::test {

namespace {

// Looks for faults a user would see in a widget tree by two routes: the texts held by its
// descendants, and the pixels of a rendering. The checks for mnemonics, clipping and untrue claims
// return entries that name the owner, so an empty list means nothing was found. showsTexts joins
// both routes: it asks rendersBlank first, then passes shownTexts to missingTexts. The contrast
// functions cut an area out of a rendering, count its colours and compare them through
// contrastRatio and luminance.
bool hasLoneAmpersand(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // The bound check makes a trailing "&" count as lone. Pairs are taken from the left, so
        // "&&&" is one escaped pair and then a lone "&".
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            ++i; // an escaped "&&" shows one "&"
            continue;
        }
        return true;
    }
    return false;
}

// Relative luminance, from 0 for black to 1 for white; alpha is ignored. Channels are made linear
// first: 10 / 255 = 0.0392 still takes the straight part, 11 / 255 = 0.0431 the power curve.
double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

} // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. White and black give (1
    // + 0.05) / (0 + 0.05) = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList loneAmpersands(const QWidget *root)
{
    // findChildren reaches descendants only, so the root's own text is not checked. Visibility is
    // not asked, so hidden pages count too.
    QStringList found;
    const auto check = [&found](const QObject *owner, const QString &text) {
        if (hasLoneAmpersand(text))
            found.append(owner->objectName() + QStringLiteral(": ") + text);
    };
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
        check(button, button->text());
    for (const QTabBar *tabs : root->findChildren<QTabBar *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            check(tabs, tabs->tabText(i));
    }
    for (const QGroupBox *group : root->findChildren<QGroupBox *>())
        check(group, group->title());
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Without a buddy a label shows "&" as it stands, so nothing is lost there.
        if (label->buddy())
            check(label, label->text());
    }
    for (const QMenu *menu : root->findChildren<QMenu *>()) {
        for (const QAction *action : menu->actions())
            check(action, action->text());
    }
    // Menus are widgets too, so a menu action found above is listed again here: test for an empty
    // list, not for a number of entries.
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        for (const QAction *action : widget->actions())
            check(action, action->text());
    }
    return found;
}

double renderedContrast(const QImage &rendering, const QWidget *root, const QWidget *widget)
{
    return renderedContrast(rendering, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()));
}

double renderedContrast(const QImage &rendering, const QRect &wanted)
{
    const QRect area = wanted.intersected(rendering.rect());
    // A real ratio is at least 1, so 0 makes an area outside the rendering fail a minimum contrast
    // check.
    if (area.isEmpty())
        return 0;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Setting the alpha bits makes pixels that differ only in opacity count as one colour.
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[rendering.pixel(x, y) | 0xFF000000u];
    }
    // The most frequent colour is taken as the background, so the area must show more background
    // than text. On a tie the hash order decides.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // The text colour is the one with the highest ratio to the background, which passes over the
    // paler shades of smoothed edges. An area of one colour gives 1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(background, it.key()));
    return best;
}

QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // "Save && &Close" becomes "Save & Close": the pair gives one "&" and skips its second
            // half, the lone one gives nothing.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<const QWidget *>()) {
        // True only when the ancestors are shown as well, so a hidden page, or a window not shown
        // yet, adds no texts.
        if (!widget->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << shownText(button->text());
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->text();
    }
    texts.removeAll(QString());
    return texts;
}

QStringList missingTexts(const QStringList &texts, const QStringList &expected)
{
    QStringList missing;
    for (const QString &wanted : expected) {
        // A case-sensitive search: "Total" is found in "Total: 5" but not in "TOTAL". With no
        // texts at all, everything expected is missing.
        const bool found
            = std::any_of(texts.begin(), texts.end(), [&wanted](const QString &text) { return text.contains(wanted); });
        if (!found)
            missing << wanted;
    }
    return missing;
}

bool rendersBlank(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return true;
    // A screen with content draws at least a few colours apart from its background's.
    QHash<QRgb, int> colours;
    // Samples every third row and column. Only the number of distinct colours matters: 16 still
    // count as blank, and a seventeenth ends the scan after its row.
    for (int y = 0; y < image.height(); y += 3) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 3)
            ++colours[line[x]];
        if (colours.size() > 16)
            return false;
    }
    return true;
}

::testing::AssertionResult showsTexts(QWidget *widget, const QStringList &expected)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no widget";
    // Asked first because the text check reads widget properties, not pixels: a screen can hold
    // the right texts and paint nothing. The widget must already be shown, since shownTexts skips
    // invisible ones that grab() would still render.
    if (rendersBlank(widget))
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " renders blank";
    const QStringList shown = shownTexts(widget);
    const QStringList missing = missingTexts(shown, expected);
    if (!missing.isEmpty())
        return ::testing::AssertionFailure()
            << widget->objectName().toStdString() << " misses \""
            << missing.join(QStringLiteral("\", \"")).toStdString() << "\"; it shows \""
            << shown.join(QStringLiteral("\" | \"")).toStdString() << '"';
    return ::testing::AssertionSuccess();
}

bool inkTouchesSides(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The image is in device pixels, so the widths below follow its ratio: 2 and 3 at a ratio of
    // 1, 4 and 6 at a ratio of 2.
    const qreal scale = image.devicePixelRatio();
    const int inset = int(std::lround(2 * scale)); // past a border of up to 2 pixels
    const int strip = int(std::lround(3 * scale));
    // At a ratio of 1 this asks for 2 * (2 + 3) + 1 = 11 pixels. A narrower widget has no middle
    // between the strips and is reported as touching.
    if (image.width() < 2 * (inset + strip) + 1)
        return true;
    const auto far = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
    };
    // Left strip, then right: for a width of 100, columns 2 to 4 and 95 to 97. For a height of 60
    // the rows are 20 to 40, and each strip takes its background from row 19, just above them.
    for (const int from : { inset, image.width() - inset - strip }) {
        const QRgb background = image.pixel(from, image.height() / 2 - image.height() / 6 - 1);
        for (int y = image.height() / 2 - image.height() / 6; y <= image.height() / 2 + image.height() / 6; ++y) {
            for (int x = from; x < from + strip; ++x) {
                if (far(image.pixel(x, y), background))
                    return true;
            }
        }
    }
    return false;
}

QStringList clippedTexts(const QWidget *root)
{
    QStringList clipped;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect room = label->contentsRect();
        // A wrapping label is measured by the height it needs at its present width. Others have
        // one pixel of slack each way: a width hint of 81 fits in 80, 82 is cut.
        const bool cut = label->wordWrap()
            ? label->heightForWidth(label->width()) > label->height()
            : label->sizeHint().width() > label->width() + 1 || label->sizeHint().height() > label->height() + 1;
        if (cut && room.isValid())
            clipped.append(label->objectName() + QStringLiteral(": ") + label->text());
    }
    // A header section cuts its text as the header paints it: to the style's label room
    // of the section, less the 4 pixels the header keeps clear, on one line unless it
    // wraps its head.
    for (const QHeaderView *header : root->findChildren<QHeaderView *>()) {
        const QAbstractItemModel *model = header->model();
        if (!header->isVisible() || !model)
            continue;
        const bool across = header->orientation() == Qt::Horizontal;
        for (int section = 0; section < header->count(); ++section) {
            const int size = header->sectionSize(section);
            if (header->isSectionHidden(section) || size <= 0)
                continue;
            const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // A model may give a section a font of its own, such as a bold one; measuring with the
            // header's font would then give the wrong width.
            QFont font = header->font();
            const QVariant fontRole = model->headerData(section, header->orientation(), Qt::FontRole);
            if (fontRole.isValid() && fontRole.canConvert<QFont>())
                font = fontRole.value<QFont>();
            // Describes the section to the style, which answers with the room it leaves for the
            // label. The metrics are set after initFrom, which would put the header's own back.
            QStyleOptionHeader option;
            option.initFrom(header);
            option.orientation = header->orientation();
            option.section = section;
            option.text = text;
            option.fontMetrics = QFontMetrics(font);
            option.rect = across ? QRect(0, 0, size, header->height()) : QRect(0, 0, header->width(), size);
            const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const int flags = model->headerData(section, header->orientation(), Qt::TextAlignmentRole).toInt();
            bool cut = false;
            if ((flags & Qt::TextWordWrap) && header->textElideMode() == Qt::ElideNone) {
                // A head that wraps at its spaces: each word within the room, every line in sight.
                const QRect needs = option.fontMetrics.boundingRect(
                    QRect(0, 0, room.width() - 4, 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
                // The text was laid out with ample height, so the box shows the height it needs; a
                // word too long to wrap shows as excess width.
                cut = needs.width() > room.width() - 4 || needs.height() > room.height() + 1;
            } else {
                // Here only line breaks in the text make lines. Two lines with a spacing of 16 and
                // a height of 15 need 16 + 15 = 31, so a room under 30 cuts them.
                const QStringList lines = text.split(QLatin1Char('\n'));
                cut = std::any_of(lines.cbegin(), lines.cend(),
                          [&](const QString &line) {
                              return option.fontMetrics.horizontalAdvance(line) > room.width() - 4;
                          })
                    || (lines.size() - 1) * option.fontMetrics.lineSpacing() + option.fontMetrics.height()
                        > room.height() + 1;
            }
            if (cut)
                clipped.append(header->parentWidget()->objectName() + QStringLiteral(" header: ") + text);
        }
    }
    return clipped;
}

QStringList untrueClaims(const QWidget *root)
{
    // Books and backups are plain SQLite and ZIP files; only the connections are encrypted.
    static const QList<QRegularExpression> claims {
        QRegularExpression(QStringLiteral("\\bAES\\b")),
        QRegularExpression(QStringLiteral("encrypted (local )?storage"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(
            QStringLiteral("encrypted (backup|snapshot|file|zip)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("(stays|kept|is|are) encrypted"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(
            QStringLiteral("realtime db|in firebase|firebase realtime"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(
            QStringLiteral("manual backups?|back(ed)? ?up manually"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("zero cloud leaks"), QRegularExpression::CaseInsensitiveOption),
    };
    QStringList found;
    const auto check = [&found](const QObject *owner, const QString &text) {
        // The first match ends the search, so a text is listed once however many claims it makes.
        // A widget's tooltip and its text are checked apart and can both be listed.
        for (const QRegularExpression &claim : claims) {
            if (claim.match(text).hasMatch()) {
                found.append(owner->objectName() + QStringLiteral(": ") + text);
                return;
            }
        }
    };
    // findChildren leaves the root out, so it is put in by hand.
    QList<const QWidget *> widgets { root };
    for (const QWidget *child : root->findChildren<const QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : std::as_const(widgets)) {
        check(widget, widget->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            check(label, label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(button, button->text());
    }
    return found;
}

void turnWheelOver(QWidget *widget, int notches)
{
    const QPoint centre = widget->rect().center();
    QWidget *target = widget->childAt(centre);
    if (!target)
        target = widget;
    const QPointF global = widget->mapToGlobal(QPointF(centre));
    // One notch is 120, Qt's eighths of a degree for a 15 degree step: 2 notches give 240, -1
    // gives -120. With no pixel delta and no scroll phase it is a plain wheel, not a touchpad.
    QWheelEvent wheel(target->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered as the window system would: spontaneous, through the application's own
    // dispatch (focus on wheel, event filters, passing on to the parents).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(target, &wheel);
}

} // namespace tarvello::test
