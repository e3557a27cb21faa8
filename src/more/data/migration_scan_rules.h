// The folder rules of the Stage-1 scan: which folders are walked, whose files are considered
// and which files are registered whatever their extension. All pure: paths in, answers out.
//
// Paths are compared in the Windows style, ignoring case. On a POSIX system "/" is the drive
// root and "home" stands in for "Users", so /home/<user>/Documents gets the privacy rules of
// C:\Users\<user>\Documents.
#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

// `text` lower-cased with every character other than a to z and 0 to 9 removed ("Marg ERP 9+"
// gives "margerp9"): how vendor names and DBF field names are compared.
QString migrationAlphanumericLower(const QString &text);

// The extensions (lower case, with the dot) whose files may hold the data of the source key;
// empty for "unknown".
const QSet<QString> &migrationSourceExtensions(const QString &sourceKey);

// "$Recycle.Bin", "System Volume Information", "Windows", "node_modules" and ".git", ignoring case.
bool isMigrationSystemFolderName(const QString &name);

namespace detail {

// Whether a segment, lower-cased and stripped to a-z and 0-9, holds a vendor token of the source
// key ("Marg ERP" holds "marg"). Always false for "unknown".
bool _pathHasSource(const QStringList &segments, const QString &sourceKey);

bool _isDriveRoot(const QString &path);
// At least three segments, the second-to-last being "Users": C:\Users\<user>.
bool _isUserProfileRoot(const QString &path);

// Whether the subfolder `folder` is left out of the walk with everything below it.
bool _shouldSkipDirectory(const QString &folder, const QString &root, const QString &sourceKey);
// Whether the files directly in the listed folder `folder` are considered at all.
bool _shouldInspectDirectory(const QString &folder, const QString &root, const QString &sourceKey);
// Whether a file of `folder` whose extension is outside the source's set is registered at once.
bool _shouldInspectUnknownFormat(const QString &folder, const QString &root, const QString &sourceKey);

// Whether a folder whose entries have these names (lower case) is someone's profile wherever
// it lies: it holds AppData or a registry hive, a POSIX home's hidden settings, or it is a
// browser's profile store. The walk then treats it as C:\Users\<user>.
bool _holdsUserProfile(const QStringList &lowerEntryNames);
// The profile rules for a folder at or below such a profile folder `profile`: skipped below it
// unless its path names the source or it is AppData (Local, Roaming, Local\Programs); a
// personal folder directly in it is walked, deeper ones only when they name the source.
bool _shouldSkipInProfile(const QString &folder, const QString &profile, const QString &sourceKey);
// Files in `profile` itself are never considered; below it only where the path names the source.
bool _shouldInspectInProfile(const QString &folder, const QString &profile, const QString &sourceKey);

} // namespace detail

} // namespace tarvello
