// Screenshots of the screens in the application's two themes.
#include "support/screenshots.h"

#include "core/theme/app_theme.h"

#include <QtCore/QDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace tarvello::test {

namespace {

// The folder screenshots go to, created; empty when none are asked for.
QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("TARVELLO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

void render(QWidget *widget, const QString &folder, const QString &name)
{
    // Style and font changes relayout through posted events; let them land first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty() || !widget)
        return;
    // The theme goes on the application, below the screen's own style sheets, as the
    // root view's theme does in the program; the test goes on with the look it had.
    // A screen shown inside the root view takes the root's own theme, which sits above
    // the application's, so the root is dressed too and given its look back after. A shot
    // of the root view itself is dressed the same way; any other window keeps its own sheet.
    // A dialog over the root view is a window of its own but still takes the root's sheet,
    // so the root is the outermost parent, not the shot's window.
    QWidget *root = widget;
    while (root->parentWidget())
        root = root->parentWidget();
    const QString rootSheet = root->styleSheet();
    const bool rootWearsATheme
        = rootSheet == AppTheme::lightTheme().styleSheet() || rootSheet == AppTheme::darkTheme().styleSheet();
    const bool themedRoot = !rootSheet.isEmpty() && (root != widget || rootWearsATheme);
    const QPalette rootPalette = root->palette();
    const QFont rootFont = root->font();
    ScopedAppTheme theme(false);
    if (themedRoot)
        AppTheme::apply(*root, AppTheme::lightTheme());
    render(widget, folder, name + QStringLiteral("_light"));
    theme.use(true);
    if (themedRoot)
        AppTheme::apply(*root, AppTheme::darkTheme());
    render(widget, folder, name + QStringLiteral("_dark"));
    if (themedRoot) {
        root->setStyleSheet(rootSheet);
        root->setPalette(rootPalette);
        root->setFont(rootFont);
    }
}

void saveScreenshotAsShown(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    if (!folder.isEmpty() && widget)
        render(widget, folder, name);
}

ScopedAppTheme::ScopedAppTheme(bool dark)
    : _palette(QApplication::palette())
    , _font(QApplication::font())
    , _styleSheet(qApp->styleSheet())
{
    AppTheme::loadFonts();
    use(dark);
}

ScopedAppTheme::~ScopedAppTheme()
{
    qApp->setStyleSheet(_styleSheet);
    QApplication::setFont(_font);
    QApplication::setPalette(_palette);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ScopedAppTheme::use(bool dark)
{
    const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.font());
    qApp->setStyleSheet(theme.styleSheet());
}

} // namespace tarvello::test
