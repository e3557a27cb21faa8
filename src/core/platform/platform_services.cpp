// The registry of native facilities.
#include "core/platform/platform_services.h"

#include "core/platform/clock.h"
#include "core/platform/file_system.h"
#include "core/platform/image_picker.h"
#include "core/platform/native_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/scan_feedback.h"
#include "core/platform/secure_store.h"

namespace tarvello::platform {

namespace {

// Keeps one process-wide set of native facilities, built on first use from the defaults given
// here. The getters hand out plain references into it, and each setter swaps a single entry but
// ignores null, so a getter has an object to return. Replacing an entry gives up the registry's
// ownership of the old one, so fetch the reference again after a set or reset call.
struct Registry
{
    std::shared_ptr<PreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<SecureStore> secureStore = std::make_shared<MemorySecureStore>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<FileSelector> fileSelector = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FileSystem> fileSystem = makeNativeFileSystem();
    std::shared_ptr<PrintingService> printing = std::make_shared<FakePrintingService>();
    std::shared_ptr<SharingService> sharing = std::make_shared<FakeSharingService>();
    std::shared_ptr<UrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
};

Registry &registry()
{
    // Built on the first call, so code that runs during static initialisation elsewhere can
    // already use it.
    static Registry instance;
    return instance;
}

} // namespace

PreferenceStore &preferences()
{
    return *registry().preferences;
}
SecureStore &secureStore()
{
    return *registry().secureStore;
}
Clock &clock()
{
    return *registry().clock;
}
FileSelector &fileSelector()
{
    return *registry().fileSelector;
}
FileSystem &fileSystem()
{
    return *registry().fileSystem;
}
PrintingService &printing()
{
    return *registry().printing;
}
SharingService &sharing()
{
    return *registry().sharing;
}
UrlLauncher &urlLauncher()
{
    return *registry().urlLauncher;
}

void setPreferences(std::shared_ptr<PreferenceStore> store)
{
    // Null leaves the current store in place, here and in the setters below, whereas
    // setScanFeedback takes null as a return to its default.
    if (store)
        registry().preferences = std::move(store);
}

void setSecureStore(std::shared_ptr<SecureStore> store)
{
    if (store)
        registry().secureStore = std::move(store);
}

void setClock(std::shared_ptr<Clock> clock)
{
    if (clock)
        registry().clock = std::move(clock);
}

void setFileSelector(std::shared_ptr<FileSelector> selector)
{
    if (selector)
        registry().fileSelector = std::move(selector);
}

void setFileSystem(std::shared_ptr<FileSystem> fileSystem)
{
    if (fileSystem)
        registry().fileSystem = std::move(fileSystem);
}

void setPrinting(std::shared_ptr<PrintingService> printing)
{
    if (printing)
        registry().printing = std::move(printing);
}

void setSharing(std::shared_ptr<SharingService> sharing)
{
    if (sharing)
        registry().sharing = std::move(sharing);
}

void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher)
{
    if (launcher)
        registry().urlLauncher = std::move(launcher);
}

void resetToDefaults()
{
    // A new Registry runs the member initialisers again, so the in-memory stores start out empty.
    registry() = Registry {};
    // Scan feedback and the image picker are held outside Registry, so the assignment above does
    // not reach them.
    setScanFeedback(nullptr);
    setImagePicker(nullptr);
}

} // namespace tarvello::platform
