// A file layer over the default one whose writes fail with a disk error on demand.
#include "failing_vfs.h"

#include <sqlite3.h>

namespace tarvello::test::failing_vfs {

// Wraps SQLite's default file layer: install copies it, swaps in its own open function and
// registers the copy as default, and uninstall reverses this. An opened file is a small header
// followed by the default layer's own file object, and calls on it are passed to that inner
// object. Only writes look at this flag, which is read on every write, so setting it also affects
// files that are already open.
std::atomic<bool> failing { false };

namespace {

sqlite3_vfs *real = nullptr;
sqlite3_vfs vfs;
// One table serves all files; a version of 0 means it has not been filled yet.
sqlite3_io_methods methods;

// SQLite sees only the base, which must stay the first member for the casts to hold. The inner
// file lies directly behind this struct, in the same block that SQLite allocates.
struct File
{
    sqlite3_file base;
    sqlite3_file *inner() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *cast(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    File *f = cast(file);
    const int rc = real->xOpen(real, name, f->inner(), flags, outFlags);
    // SQLite calls xClose on a file only when its methods are set, so a failed open that left the
    // inner ones null must show null here too.
    f->base.pMethods = f->inner()->pMethods ? &methods : nullptr;
    if (f->inner()->pMethods && methods.iVersion == 0) {
        // Copying the first opened file's table brings its version number along, which tells
        // SQLite which later methods exist and keeps this block from running again. Every function
        // must then be replaced, as the originals would take the wrapper for their own file
        // object.
        methods = *f->inner()->pMethods;
        methods.xClose = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xClose(cast(x)->inner()); };
        methods.xRead = [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) {
            return cast(x)->inner()->pMethods->xRead(cast(x)->inner(), b, n, o);
        };
        methods.xWrite = [](sqlite3_file *x, const void *b, int n, sqlite3_int64 o) {
            return failing ? SQLITE_IOERR_WRITE : cast(x)->inner()->pMethods->xWrite(cast(x)->inner(), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file *x, sqlite3_int64 s) {
            return cast(x)->inner()->pMethods->xTruncate(cast(x)->inner(), s);
        };
        methods.xSync = [](sqlite3_file *x, int fl) { return cast(x)->inner()->pMethods->xSync(cast(x)->inner(), fl); };
        methods.xFileSize = [](sqlite3_file *x, sqlite3_int64 *s) {
            return cast(x)->inner()->pMethods->xFileSize(cast(x)->inner(), s);
        };
        methods.xLock = [](sqlite3_file *x, int l) { return cast(x)->inner()->pMethods->xLock(cast(x)->inner(), l); };
        methods.xUnlock
            = [](sqlite3_file *x, int l) { return cast(x)->inner()->pMethods->xUnlock(cast(x)->inner(), l); };
        methods.xCheckReservedLock = [](sqlite3_file *x, int *r) {
            return cast(x)->inner()->pMethods->xCheckReservedLock(cast(x)->inner(), r);
        };
        methods.xFileControl = [](sqlite3_file *x, int op, void *a) {
            return cast(x)->inner()->pMethods->xFileControl(cast(x)->inner(), op, a);
        };
        methods.xSectorSize = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xSectorSize(cast(x)->inner()); };
        methods.xDeviceCharacteristics
            = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xDeviceCharacteristics(cast(x)->inner()); };
        methods.xShmMap = [](sqlite3_file *x, int r, int sz, int e, void volatile **p) {
            return cast(x)->inner()->pMethods->xShmMap(cast(x)->inner(), r, sz, e, p);
        };
        methods.xShmLock = [](sqlite3_file *x, int o, int n, int fl) {
            return cast(x)->inner()->pMethods->xShmLock(cast(x)->inner(), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file *x) { cast(x)->inner()->pMethods->xShmBarrier(cast(x)->inner()); };
        methods.xShmUnmap
            = [](sqlite3_file *x, int d) { return cast(x)->inner()->pMethods->xShmUnmap(cast(x)->inner(), d); };
        methods.xFetch = [](sqlite3_file *x, sqlite3_int64 o, int n, void **p) {
            return cast(x)->inner()->pMethods->xFetch(cast(x)->inner(), o, n, p);
        };
        methods.xUnfetch = [](sqlite3_file *x, sqlite3_int64 o, void *p) {
            return cast(x)->inner()->pMethods->xUnfetch(cast(x)->inner(), o, p);
        };
    }
    return rc;
}

} // namespace

void install()
{
    // A second install would find this layer as the default and make it its own inner layer, so
    // that opening a file would call itself without end.
    if (real)
        return;
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "tarvello_failing";
    // SQLite allocates this many bytes per file, so it has to cover both parts: an 8-byte header
    // before a 120-byte inner file needs 128.
    vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
    vfs.xOpen = open;
    vfs.pNext = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}

void uninstall()
{
    if (!real)
        return;
    sqlite3_vfs_unregister(&vfs);
    // Registering a layer that is already known just makes it the default again.
    sqlite3_vfs_register(real, 1);
    real = nullptr;
}

} // namespace tarvello::test::failing_vfs
