// The journal reader: any file either is refused with a journal error or reads to finite readings
// that lie inside the file, whatever damage it holds; marking it never loses what was read.
#include "models/RecordingJournalFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts instead of throwing, so the catch clauses below cannot mistake a broken rule for a
// refused file.
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One memory file serves every input of the process, so no run touches the disk.
    static const int fd = ::memfd_create("journal", MFD_CLOEXEC);
    if (fd < 0)
        fail("no memory file");
    // Emptied first: a 100-byte input written over a 500-byte one would otherwise keep 400 old
    // bytes at its end.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        fail("cannot write the memory file");
    // The reader takes a path, and this one opens the memory file through its descriptor.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    try {
        const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path, true);
        // The offsets must keep the order valid_size <= append_at <= size, with continue_at no
        // further than append_at.
        if (contents.count != contents.elapsed.size() || contents.valid_size > qint64(size) ||
            contents.append_at > qint64(size) || contents.append_at < contents.valid_size ||
            contents.continue_at > contents.append_at)
            fail("inconsistent contents");
        // Read through a stretch at a time, the readings are those read whole.
        std::size_t streamed = 0;
        RecordingJournalFile::Stream stream(path);
        std::span<const double> elapsed, temperature;
        while (stream.next(elapsed, temperature, 1000)) {
            for (std::size_t i = 0; i < elapsed.size(); ++i, ++streamed) {
                // The bound is tested first, so a stream that runs too long fails here before it
                // indexes past the arrays.
                if (streamed >= contents.count || elapsed[i] != contents.elapsed[streamed] ||
                    temperature[i] != contents.temperature[streamed])
                    fail("the stream disagrees with reading");
            }
        }
        // The loop catches extra or differing readings; only this catches a stream that ends
        // early, say at 2000 of 2500.
        if (streamed != contents.count)
            fail("the stream lost readings");
        if (qint64(contents.count * RecordingJournalFile::RECORD_SIZE) > qint64(size))
            fail("more readings than the file holds");
        for (std::size_t i = 0; i < contents.count; ++i) {
            if (!std::isfinite(contents.elapsed[i]) || !std::isfinite(contents.temperature[i]))
                fail("a reading that is not a number was passed on");
        }
        if (!RecordingJournalFile::plausibleStartTime(contents.header.start_time))
            fail("an implausible start time was passed on");
        const RecordingJournalFile::Contents counted = RecordingJournalFile::read(path, false);
        if (counted.count != contents.count)
            fail("counting disagrees with reading");
        // Marking changes the file, so it comes after the checks of the input as given.
        RecordingJournalFile::addMark(path, RecordingJournalFile::ASKED_MARK);
        const RecordingJournalFile::Contents marked = RecordingJournalFile::read(path, false);
        if (marked.count != contents.count || !marked.asked)
            fail("marking lost readings");
    } catch (const ValueError &) {
    } catch (const OSError &) {
    }
    // Refused and accepted inputs both end here; an exception of another type escapes and stops
    // the fuzzer.
    return 0;
}
