// Windows-style path rules as pure text: normalising, segments, parents, drive roots and
// case-insensitive containment. Nothing here touches a disk.
//
// Two styles are understood. A Windows path ("C:\Users\asha", "\\server\share\x", or a
// relative "Documents\Marg") takes "\" and "/" alike as separators and is written back with "\".
// A POSIX path starts with a single "/"; only "/" separates its names (a "\" is part of a name)
// and "/" is its drive root. Either way letter case never matters when paths are compared.
#pragma once

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <optional>

namespace tarvello::winpath {

// Whether `path` is in POSIX form: it starts with "/" but not with two separators (a UNC path).
bool isPosixStyle(QStringView path);

// The separator that `path`'s style writes: '/' for POSIX paths, '\' otherwise.
QChar separatorOf(QStringView path);

// The root of `path` as normalise writes it: "C:\", "\\server\share\", "/", "\" (the current
// drive's root), "C:" (drive-relative) or empty for a relative path.
QString root(QStringView path);

// Whether `path` names one place regardless of the working folder: "C:\x", "\\server\share",
// "/x". Not "C:x", "\x" nor "x".
bool isAbsolute(QStringView path);

// The path with separators unified, repeated separators collapsed, "." names dropped and ".."
// names resolved against the name before them (never above the root), without a trailing
// separator except after a root. "C:" alone reads as "C:\". Letter case is kept. An empty
// path, or one that resolves to nothing, gives ".".
QString normalize(QStringView path);

// The root first (when there is one), then every name: C:\Users\asha gives
// ["C:\", "Users", "asha"], /home/asha gives ["/", "home", "asha"].
QStringList segments(QStringView path);

// The folder holding `path`; a root is its own parent, a single relative name has ".".
QString parent(QStringView path);

// The last name of `path`; empty for a root.
QString fileName(QStringView path);

// The extension of a file name in lower case with its dot (".dbf"); empty when the name has
// no dot, only a leading one (".profile") or nothing after the last one.
QString extension(QStringView fileName);

// Whether the absolute `path` equals its own parent, as C:\ and / do.
bool isDriveRoot(QStringView path);

// Whether two paths name the same place once normalised, ignoring case.
bool samePath(QStringView a, QStringView b);

// Whether `path` equals `folder` or lies within it, ignoring case and only at separator
// boundaries: C:\Data\Marg is within C:\data, C:\DataOld is not.
bool isWithin(QStringView path, QStringView folder);

// `relative` appended below `folder`, normalised. The result is not always within `folder`
// (a ".." in `relative` climbs out): callers that must stay inside check with isWithin.
QString join(QStringView folder, QStringView relative);

// The names of `path` below `folder`, joined with `path`'s separator; empty when the two are
// the same place; nothing when `path` is not within `folder`.
std::optional<QString> relative(QStringView path, QStringView folder);

// The normalised, lower-cased form used as a key where case must not matter.
QString caseFoldedKey(QStringView path);

} // namespace tarvello::winpath
