// Where the application finds its native facilities.
//
// The runner registers the real implementations at start-up; tests register fakes.
// Until something is registered, in-memory stand-ins answer (nothing touches the
// user's files by accident). Registration is not thread-safe: do it before threads start.
#pragma once

#include <memory>

namespace tarvello {

class Clock;
class FileSelector;
class FileSystem;
class PreferenceStore;
class PrintingService;
class SecureStore;
class SharingService;
class UrlLauncher;

namespace platform {

PreferenceStore &preferences();
SecureStore &secureStore();
Clock &clock();
FileSelector &fileSelector();
// Read-only file access; this machine's own file system unless a test registers another.
FileSystem &fileSystem();
PrintingService &printing();
SharingService &sharing();
UrlLauncher &urlLauncher();

void setPreferences(std::shared_ptr<PreferenceStore> store);
void setSecureStore(std::shared_ptr<SecureStore> store);
void setClock(std::shared_ptr<Clock> clock);
void setFileSelector(std::shared_ptr<FileSelector> selector);
void setFileSystem(std::shared_ptr<FileSystem> fileSystem);
void setPrinting(std::shared_ptr<PrintingService> printing);
void setSharing(std::shared_ptr<SharingService> sharing);
void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher);

// Puts fresh in-memory stand-ins back (tests call this in set-up).
void resetToDefaults();

} // namespace platform
} // namespace tarvello
