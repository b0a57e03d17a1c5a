#include "TestTools.h"

#include <QTest>

// Run by CTest twice, with QUORVANE_REQUIRE_TOOLS off and on; each run expects its own verdict.
class TestMissingTool : public QObject {
    Q_OBJECT

  private slots:
    void toolIsMissing();
};

void TestMissingTool::toolIsMissing() {
    QUORVANE_SKIP_MISSING_TOOL("no-such-tool is not installed");
    QFAIL("went on after a missing tool");
}

QTEST_GUILESS_MAIN(TestMissingTool)
#include "tst_TestTools.moc"
