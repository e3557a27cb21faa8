// Replays a fuzz corpus through one harness: fuzz_replay <harness> <folder>... feeds it
// every file below the folders, once. Exits non-zero only by crashing (the harness's own
// checks abort, and so does a peak resident memory over the fuzz runs' 2048 MiB) or for a
// harness name it does not know, so a test fails exactly when a stored input still breaks
// the reader.
#include "replay_harnesses.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

constexpr long kRssLimitMiB = 2048;

const FuzzHarness *findHarness(const char *name)
{
    for (size_t i = 0; i < kFuzzHarnessCount; ++i) {
        if (std::strcmp(kFuzzHarnesses[i].name, name) == 0)
            return &kFuzzHarnesses[i];
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const FuzzHarness *harness = argc > 1 ? findHarness(argv[1]) : nullptr;
    if (!harness) {
        std::fprintf(stderr, "usage: fuzz_replay <harness> <folder>...; harnesses:");
        for (size_t i = 0; i < kFuzzHarnessCount; ++i)
            std::fprintf(stderr, " %s", kFuzzHarnesses[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            harness->testOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++replayed;
            // The memory ceiling of the fuzz runs (-rss_limit_mb): the peak only grows, so the
            // first input that passes it is the one named.
            rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            if (usage.ru_maxrss > kRssLimitMiB * 1024) {
                std::fprintf(stderr, "%s took the peak memory to %ld MiB (limit %ld MiB)\n", qPrintable(it.filePath()),
                    usage.ru_maxrss / 1024, kRssLimitMiB);
                std::abort();
            }
        }
    }
    std::printf("replayed %d inputs through %s\n", replayed, harness->name);
    return 0;
}
