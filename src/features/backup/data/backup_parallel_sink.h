// Hands the chunks of one entry's text to several consumers (the digest, the deflater),
// each on a thread of its own, so hashing and compressing run beside the writing.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <functional>
#include <memory>
#include <vector>

namespace tarvello::backup {

class ParallelSink
{
public:
    using Consumer = std::function<void(QByteArrayView chunk)>;

    // Each consumer sees every chunk, in order, on its own thread; a few chunks wait at
    // most, so the writer slows to the slowest consumer instead of piling text up.
    explicit ParallelSink(std::vector<Consumer> consumers);
    ~ParallelSink();
    ParallelSink(const ParallelSink &) = delete;
    ParallelSink &operator=(const ParallelSink &) = delete;

    void write(QByteArrayView chunk);
    // Waits until every consumer has taken every chunk; rethrows the first consumer's
    // error. Nothing may be written afterwards.
    void finish();

private:
    struct Lane;
    std::vector<std::unique_ptr<Lane>> _lanes;
};

} // namespace tarvello::backup
