#pragma once

// Tests that need a program from outside the build (packaging tools, python3) skip when it is missing
// on a developer's machine. CI sets QUORVANE_REQUIRE_TOOLS=1 and there a missing tool fails the test,
// so a check is never dropped without anyone noticing.

#include <QTest>
#include <QtGlobal>

namespace TestTools {

inline bool toolsRequired() {
    const QByteArray value = qgetenv("QUORVANE_REQUIRE_TOOLS");
    return !value.isEmpty() && value != "0";
}

}  // namespace TestTools

// In place of QSKIP when a needed tool is not installed (`message`, a string literal, says which):
// skips, or fails under QUORVANE_REQUIRE_TOOLS.
#define QUORVANE_SKIP_MISSING_TOOL(message)                      \
    do {                                                         \
        if (TestTools::toolsRequired())                          \
            QFAIL(message " and QUORVANE_REQUIRE_TOOLS is set"); \
        QSKIP(message);                                          \
    } while (false)
