#pragma once

#include <QList>
#include <QString>

// Turns code addresses into function names and source lines. One instance serves the whole
// process: the debug information is read once, on first use, and kept, however many threads ask.
// Safe to call from any thread; calls are serialised.
class Symboliser {
  public:
    // One function at an address. An address inside inlined code yields several, innermost first.
    struct Location {
        QString function;  // demangled; empty when unknown
        QString file;      // empty when the code has no line information
        int line = 0;
        QString module;  // the executable or shared library, when the address has no file
    };

    static Symboliser &instance();

    // `address` is a return address as a stack capture records it.
    QList<Location> locate(const void *address);

    Symboliser(const Symboliser &) = delete;
    Symboliser &operator=(const Symboliser &) = delete;

  private:
    Symboliser() = default;
};
