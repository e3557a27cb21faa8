// Windows-style path rules as pure text.
#include "core/platform/windows_path.h"

namespace tarvello::winpath {

namespace {

// Works on paths purely as text, without asking the file system. A path is split into a root and
// names, "." and ".." are resolved, and write() puts the parts together again; most public
// functions are built on that round trip. One leading slash selects POSIX style; everything else
// follows Windows rules, where both slashes separate and the output uses backslashes. Comparisons
// ignore case in both styles.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isSeparator(QChar c, bool posix)
{
    return c == QLatin1Char('/') || (!posix && c == QLatin1Char('\\'));
}

// A path taken apart: its root as normalise writes it and its names, "." and ".." kept.
struct ParsedPath
{
    bool posix = false;
    QString root;
    QStringList names;
};

ParsedPath parse(QStringView path)
{
    ParsedPath parsed;
    parsed.posix = isPosixStyle(path);
    qsizetype rest = 0;
    // In this style a backslash is an ordinary character of a name.
    if (parsed.posix) {
        parsed.root = QStringLiteral("/");
        rest = 1;
    } else if (path.size() >= 2 && isSeparator(path[0], false) && isSeparator(path[1], false)) {
        // \\server\share: the server and share names belong to the root.
        qsizetype at = 2;
        QString root = QStringLiteral("\\\\");
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            const qsizetype start = at;
            while (at < path.size() && !isSeparator(path[at], false))
                ++at;
            root += path.sliced(start, at - start) + QLatin1Char('\\');
            while (at < path.size() && isSeparator(path[at], false))
                ++at;
        }
        parsed.root = root;
        rest = at;
    } else if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == QLatin1Char(':')) {
        if (path.size() == 2 || isSeparator(path[2], false)) {
            parsed.root = path.first(2).toString() + QLatin1Char('\\');
            rest = 3;
        } else {
            parsed.root = path.first(2).toString();
            rest = 2;
        }
    } else if (!path.isEmpty() && isSeparator(path[0], false)) {
        parsed.root = QStringLiteral("\\");
        rest = 1;
    }

    qsizetype start = rest;
    // Runs one step past the last character so that a final name without a separator is added too.
    for (qsizetype at = rest; at <= path.size(); ++at) {
        if (at == path.size() || isSeparator(path[at], parsed.posix)) {
            if (at > start)
                parsed.names.append(path.sliced(start, at - start).toString());
            start = at + 1;
        }
    }
    return parsed;
}

// Drops "." and resolves ".." in place.
void resolveDots(ParsedPath &parsed)
{
    QStringList names;
    names.reserve(parsed.names.size());
    for (const QString &name : std::as_const(parsed.names)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // Without a root, a ".." that has no name to cancel is kept: a\..\..\b becomes ..\b.
            // Keeping the ".." also stops a following one from cancelling it.
            if (!names.isEmpty() && names.last() != QLatin1String(".."))
                names.removeLast();
            else if (parsed.root.isEmpty())
                names.append(name);
            // A ".." at the root stays at the root.
            continue;
        }
        names.append(name);
    }
    parsed.names = std::move(names);
}

// Writes the root and the first nameCount names, which must not exceed the number parsed; parent()
// passes one fewer to drop the last.
QString write(const ParsedPath &parsed, qsizetype nameCount)
{
    if (parsed.root.isEmpty() && nameCount == 0)
        return QStringLiteral(".");
    QString text = parsed.root;
    const QChar separator = parsed.posix ? QLatin1Char('/') : QLatin1Char('\\');
    for (qsizetype i = 0; i < nameCount; ++i) {
        // No separator goes before the first name, because a root that needs one already ends with
        // it.
        if (i > 0)
            text += separator;
        text += parsed.names.at(i);
    }
    return text;
}

ParsedPath parseNormalized(QStringView path)
{
    ParsedPath parsed = parse(path);
    resolveDots(parsed);
    return parsed;
}

} // namespace

bool isPosixStyle(QStringView path)
{
    // A second slash of either kind marks a share, so //srv/share is handled as a Windows path.
    return !path.isEmpty() && path[0] == QLatin1Char('/')
        && !(path.size() >= 2 && (path[1] == QLatin1Char('/') || path[1] == QLatin1Char('\\')));
}

QChar separatorOf(QStringView path)
{
    return isPosixStyle(path) ? QLatin1Char('/') : QLatin1Char('\\');
}

QString root(QStringView path)
{
    return parse(path).root;
}

bool isAbsolute(QStringView path)
{
    const QString found = root(path);
    // "\" (the current drive's root) and "C:" (drive-relative) depend on the working folder.
    return found == QLatin1String("/") || found.startsWith(QLatin1String("\\\\"))
        || (found.size() == 3 && found.endsWith(QLatin1Char('\\')));
}

QString normalize(QStringView path)
{
    const ParsedPath parsed = parseNormalized(path);
    return write(parsed, parsed.names.size());
}

QStringList segments(QStringView path)
{
    ParsedPath parsed = parseNormalized(path);
    // The root becomes the first segment: C:\a\b gives C:\, a and b.
    if (!parsed.root.isEmpty())
        parsed.names.prepend(parsed.root);
    return parsed.names;
}

QString parent(QStringView path)
{
    const ParsedPath parsed = parseNormalized(path);
    // A root is its own parent, and the parent of "." is "." again.
    if (parsed.names.isEmpty())
        return write(parsed, 0);
    // A trailing ".." survives only in a path without a root, and dropping it would lead down
    // instead of up, so the parent of .. is ..\..
    if (parsed.names.last() == QLatin1String(".."))
        return write(parsed, parsed.names.size()) + separatorOf(path) + QStringLiteral("..");
    return write(parsed, parsed.names.size() - 1);
}

QString fileName(QStringView path)
{
    const ParsedPath parsed = parseNormalized(path);
    return parsed.names.isEmpty() ? QString() : parsed.names.last();
}

QString extension(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Neither .profile nor "name." has an extension, while a.tar.GZ gives .gz. Pass a bare name,
    // since a dot in a folder name would be found as well.
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.sliced(dot).toString().toLower();
}

bool isDriveRoot(QStringView path)
{
    const ParsedPath parsed = parseNormalized(path);
    // Also true for / and for a share root, and for C:\a\.. once the dots are resolved.
    return !parsed.root.isEmpty() && parsed.names.isEmpty();
}

bool samePath(QStringView a, QStringView b)
{
    return normalize(a).compare(normalize(b), Qt::CaseInsensitive) == 0;
}

bool isWithin(QStringView path, QStringView folder)
{
    const QString inner = normalize(path);
    QString outer = normalize(folder);
    if (inner.compare(outer, Qt::CaseInsensitive) == 0)
        return true;
    const QChar separator = separatorOf(outer);
    if (!outer.endsWith(separator))
        outer += separator;
    return inner.startsWith(outer, Qt::CaseInsensitive);
}

QString join(QStringView folder, QStringView relative)
{
    if (relative.isEmpty())
        return normalize(folder);
    // The second part is appended as text even if it starts with a separator, and its dots are
    // resolved against the folder: C:\a with ..\b gives C:\b.
    return normalize(QString(folder.toString() + separatorOf(folder) + relative.toString()));
}

std::optional<QString> relative(QStringView path, QStringView folder)
{
    if (!isWithin(path, folder))
        return std::nullopt;
    const ParsedPath inner = parseNormalized(path);
    const ParsedPath outer = parseNormalized(folder);
    QString text;
    const QChar separator = inner.posix ? QLatin1Char('/') : QLatin1Char('\\');
    // isWithin has shown that the folder's names lead the path's names, so the rest is the answer.
    // C:\A\b within c:\a gives b, and equal paths give empty text.
    for (qsizetype i = outer.names.size(); i < inner.names.size(); ++i) {
        if (!text.isEmpty())
            text += separator;
        text += inner.names.at(i);
    }
    return text;
}

QString caseFoldedKey(QStringView path)
{
    return normalize(path).toLower();
}

} // namespace tarvello::winpath
