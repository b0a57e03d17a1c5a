#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// A call stack recorded as bare return addresses, which is cheap enough to do on every throw.
// Names and source lines are looked up only when the text is asked for.
class StackTrace {
  public:
    StackTrace() = default;

    // The calling thread's stack, starting `skip` frames above the caller of capture().
    [[gnu::noinline]] static StackTrace capture(std::size_t skip = 0);

    bool isEmpty() const { return m_frames.empty(); }
    std::size_t size() const { return m_frames.size(); }

    // One line per function, innermost first, numbered from 0. Frames at the top that belong to
    // the capture itself, to error constructors or to the standard library's throwing helpers
    // are left out, so the first line is the code that failed.
    QString text() const;

  private:
    static constexpr std::size_t kMaxFrames = 64;
    std::vector<const void *> m_frames;
};
