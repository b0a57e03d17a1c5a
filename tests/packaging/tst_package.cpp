// Builds the Debian package once into a temporary folder and checks what a user installs: its
// files, its control fields, the desktop entry, the AppStream data, the udev rule and lintian's
// verdict. Each check that needs a missing validator is skipped, or fails under QUORVANE_REQUIRE_TOOLS.
// hardening-check comes with devscripts, a large package that setup does not install: lintian's
// hardening tags cover immediate binding and fortification without it, so that one is only skipped.
#include "HalvexDeviceFinder/usb_ids.h"
#include "TestTools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// An exit code of -1 stands for a run without a normal exit: a program that could not start, one
// killed at the timeout, or one that crashed. A comparison with 0 therefore fails for each of
// these too.
struct Result {
    int exitCode = -1;
    QString output;  // standard output and error together
};

// Blocks until the program ends. Both channels are merged, so complaints that a validator writes
// to standard error reach the failure message along with its normal output.
Result run(const QString &program, const QStringList &arguments, int timeoutMs = 120000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() also returns false when the program could not be started, so a wrong path
    // and a timeout end in the same message. After kill() the second wait lets the child end
    // before the QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    }
    // exitCode() means nothing after a crash, so the exit status is asked first.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

// Searches PATH and returns an empty string when the tool is not there. Tests for optional tools
// check for that before they run anything.
QString tool(const char *name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// A file that cannot be opened reads as empty text, so a later contains() fails on a missing file
// without a separate check.
QString readText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Qt Test calls initTestCase() first, and a failure or skip there keeps the other tests from
// running. They all rely on the package it builds and only read the members it fills, so they do
// not depend on each other's order.
class TestPackage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fileList();
    void controlFields();
    void desktopEntry();
    void metainfo();
    void icons();
    void udevRule();
    void installedProgramFindsItsFiles();
    void lintianFindsNoErrors();
    void programIsHardened_data();
    void programIsHardened();
    void runnerNeedsNoDisplay();
    void thirdPartyLicencesNameEveryLibrary();

  private:
    // The path must be relative, such as "usr/bin/quorvane". With a leading slash QDir::filePath()
    // would return it unchanged and the test would look at the machine's own files instead of the
    // unpacked package.
    QString installed(const QString &path) const { return m_root.filePath(path); }
    // The desktop entry's file name and its key=value pairs.
    QString desktopFile() const;
    QString desktopValue(const QString &key) const;

    // Holds the package and the unpacked tree, and deletes both when the test object goes.
    QTemporaryDir m_dir;
    // The unpacked package: its "usr" folder stands for /usr on a user's machine.
    QDir m_root;
    QString m_deb;
    QStringList m_listing;  // dpkg-deb -c lines
};

// Builds, lists and unpacks in this order, since each step uses the result of the one before. The
// package is never installed, so no root rights are needed.
void TestPackage::initTestCase() {
    if (tool("dpkg-deb").isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("dpkg-deb is not installed");
    QVERIFY(m_dir.isValid());
    QElapsedTimer timer;
    timer.start();
    // -G picks the Debian generator, --config names the build's CPack settings, and -B sends the
    // result to the temporary folder.
    const Result cpack = run(QStringLiteral(QUORVANE_CPACK),
                             {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                              QStringLiteral(QUORVANE_CPACK_CONFIG), QStringLiteral("-B"), m_dir.path()});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    qInfo("package_build_seconds %.1f s", timer.elapsed() / 1000.0);

    const Result arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    // The name is worked out, not searched for, so a wrong version or architecture in it fails
    // here. Version 1.2.3 on amd64 gives quorvane_1.2.3_amd64.deb; trimmed() drops the newline
    // that dpkg prints. On failure the message shows what the folder holds.
    m_deb = m_dir.filePath(
        QStringLiteral("quorvane_%1_%2.deb").arg(QStringLiteral(QUORVANE_VERSION), arch.output.trimmed()));
    QVERIFY2(QFile::exists(m_deb), qPrintable(QDir(m_dir.path()).entryList().join(' ')));

    // The listing shows owners and modes as the archive records them. The unpacked files cannot
    // replace it, because when an ordinary user unpacks them they belong to that user and not to
    // root.
    const Result listing = run(tool("dpkg-deb"), {QStringLiteral("-c"), m_deb});
    QCOMPARE(listing.exitCode, 0);
    m_listing = listing.output.split('\n', Qt::SkipEmptyParts);
    m_root.setPath(m_dir.filePath(QStringLiteral("root")));
    // dpkg-deb creates the "root" folder itself; only its parent has to exist.
    QCOMPARE(run(tool("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root.path()}).exitCode, 0);
}

// Returns a name only when there is exactly one desktop file. None or several give an empty
// string, which the callers treat as a failure.
QString TestPackage::desktopFile() const {
    const QStringList files = QDir(installed("usr/share/applications")).entryList({"*.desktop"}, QDir::Files);
    return files.size() == 1 ? files.first() : QString();
}

// Returns the value of the first matching key, or an empty string. Keys are matched as plain
// letters, so group headings and translated keys such as Name[de] are passed over.
QString TestPackage::desktopValue(const QString &key) const {
    static const QRegularExpression line(QStringLiteral("^([A-Za-z]+)=(.*)$"),
                                         QRegularExpression::MultilineOption);
    auto it = line.globalMatch(readText(installed("usr/share/applications/" + desktopFile())));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1) == key)
            return match.captured(2);
    }
    return {};
}

void TestPackage::fileList() {
    QStringList paths;
    for (const QString &line : m_listing) {
        // "-rw-r--r-- root/root 1063 2026-12-15 12:58 ./usr/share/doc/quorvane/LICENSE.txt"
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line splits into mode, owner, size, date, time and path, and the last field is taken
        // as the path, which counts on paths without spaces. In a mode such as drwxr-xr-x, index 5
        // is the group's write flag and index 8 that of all others.
        QVERIFY2(fields.size() >= 6, qPrintable(line));
        QVERIFY2(fields[1] == QLatin1String("root/root"), qPrintable(line));
        // Only the owner may write.
        QVERIFY2(fields[0].size() == 10 && fields[0][5] != 'w' && fields[0][8] != 'w', qPrintable(line));
        const QString path = fields.last();
        // Everything has to lie below /usr; a file in /etc or /opt would fail here.
        QVERIFY2(path == QLatin1String("./usr/") || path.startsWith(QLatin1String("./usr/")),
                 qPrintable(line));
        // Drops the leading "./", so "./usr/bin/quorvane" becomes "usr/bin/quorvane", the form
        // used in the list below.
        paths << path.mid(2);
    }
    // The id is the desktop file's name without its eight-character suffix. The AppStream file and
    // the scalable icon must carry the same id in their names.
    const QString id = desktopFile().chopped(int(qstrlen(".desktop")));
    QVERIFY(!id.isEmpty());
    // These files must be present, but others are allowed beside them. Only /usr/bin is compared
    // exactly, further down.
    for (const QString &expected : {
             QStringLiteral("usr/bin/quorvane"),
             QStringLiteral("usr/bin/quorvane-run"),
             QStringLiteral("usr/share/doc/quorvane/LICENSE.txt"),
             QStringLiteral("usr/share/doc/quorvane/THIRD-PARTY-LICENSES.txt"),
             QStringLiteral("usr/share/doc/quorvane/copyright"),
             QStringLiteral("usr/share/doc/quorvane/changelog.gz"),
             QStringLiteral("usr/share/man/man1/quorvane.1.gz"),
             QStringLiteral("usr/share/man/man1/quorvane-run.1.gz"),
             QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(id),
             QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(id),
             QStringLiteral("usr/lib/udev/rules.d/60-quorvane.rules"),
         })
        QVERIFY2(paths.contains(expected), qPrintable(expected));
    // The program and its runner are the only things in /usr/bin: no simulator, no licence files, no
    // folders.
    QStringList inBin = paths.filter(QRegularExpression(QStringLiteral("^usr/bin/.")));
    // The final dot in the pattern asks for at least one character after "usr/bin/", so the
    // folder's own entry is left out. Sorting makes the comparison independent of the archive's
    // order.
    inBin.sort();
    QCOMPARE(inBin,
             (QStringList{QStringLiteral("usr/bin/quorvane"), QStringLiteral("usr/bin/quorvane-run")}));
}

void TestPackage::controlFields() {
    // With a single field name dpkg-deb -f prints only the value, and nothing for a field that is
    // absent, so an absent field comes back empty.
    auto field = [this](const char *name) {
        return run(tool("dpkg-deb"), {QStringLiteral("-f"), m_deb, QString::fromLatin1(name)})
            .output.trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("quorvane"));
    QCOMPARE(field("Version"), QStringLiteral(QUORVANE_VERSION));
    // Computed from the program's libraries, not written by hand.
    const QString depends = field("Depends");
    // Looked up as parts of the text, because entries can carry a version condition, as in "libc6
    // (>= 2.34)". The Boost name stops before the version that is part of the package's name.
    for (const char *library : {"libqt6serialport6", "libqt6widgets6", "libc6", "libboost-stacktrace"})
        QVERIFY2(depends.contains(QString::fromLatin1(library)), qPrintable(depends));
    // Only their presence is checked, so the wording can change freely.
    QVERIFY(!field("Maintainer").isEmpty());
    QVERIFY(!field("Description").isEmpty());
}

void TestPackage::desktopEntry() {
    QVERIFY(!desktopFile().isEmpty());
    // The launcher starts the installed program and shows the installed icon.
    QCOMPARE(desktopValue(QStringLiteral("Exec")), QStringLiteral("quorvane"));
    // Exec has just been shown to be the bare program name without arguments, so it can serve as a
    // file name here.
    QVERIFY(QFile::exists(installed("usr/bin/" + desktopValue(QStringLiteral("Exec")))));
    // The entry names the icon without folder or suffix, as icon theme lookup expects; both are
    // added to find the file.
    const QString icon = desktopValue(QStringLiteral("Icon"));
    QVERIFY(QFile::exists(installed("usr/share/icons/hicolor/scalable/apps/" + icon + ".svg")));
    if (tool("desktop-file-validate").isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("desktop-file-validate is not installed (desktop-file-utils)");
    const Result validate =
        run(tool("desktop-file-validate"), {installed("usr/share/applications/" + desktopFile())});
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), qPrintable(validate.output));
}

void TestPackage::metainfo() {
    const QString id = desktopFile().chopped(int(qstrlen(".desktop")));
    const QString path = installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(id));
    const QString text = readText(path);
    // The id, the launchable and the desktop file's name have to agree, or a software centre
    // cannot connect the description with the installed program.
    QVERIFY(text.contains(QStringLiteral("<id>%1</id>").arg(id)));
    QVERIFY(
        text.contains(QStringLiteral("<launchable type=\"desktop-id\">%1</launchable>").arg(desktopFile())));
    // The pattern stops after the version, so further attributes such as a date may follow.
    // Raising the version without adding a release entry fails here.
    QVERIFY(text.contains(QStringLiteral("<release version=\"%1\"").arg(QStringLiteral(QUORVANE_VERSION))));
    if (tool("appstreamcli").isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("appstreamcli is not installed (appstream)");
    // --no-net leaves out checks that need the network, so the result does not depend on a
    // connection or on remote servers.
    const Result validate = run(tool("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                       QStringLiteral("--pedantic"), path});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
}

void TestPackage::icons() {
    const QString icon = desktopValue(QStringLiteral("Icon"));
    QVERIFY(!icon.isEmpty());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // The first arg() fills both %1 places and the second fills %2, so size 48 looks in
        // "48x48/apps".
        const QString path =
            installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        // The picture must really have the size its folder promises; a file copied into the wrong
        // folder fails.
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, not blank: the centre of the logo is opaque.
        QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
    }
}

void TestPackage::udevRule() {
    const QStringList rules = QDir(installed("usr/lib/udev/rules.d")).entryList({"*.rules"}, QDir::Files);
    // Exactly one file is expected, which also makes the first() calls below valid.
    QCOMPARE(rules.size(), 1);
    // uaccess is turned into an ACL by 73-seat-late.rules, so the tag must come earlier.
    QVERIFY2(rules.first().left(2).toInt() < 73, qPrintable(rules.first()));
    // The ids come from the program's own constants, so the rule cannot drift away from them
    // unnoticed. They are written as four lowercase hex digits with leading zeros, as udev sees
    // them: 0x1f becomes "001f". The padding matters because udev compares text.
    const QString ids = QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                            .arg(HALVEX_VIDS.first(), 4, 16, QLatin1Char('0'))
                            .arg(PELTIER_STAGE_PIDS.first(), 4, 16, QLatin1Char('0'));
    const QStringList lines = readText(installed("usr/lib/udev/rules.d/" + rules.first())).split('\n');
    // The match and the settings must stand on the same line, since a udev rule applies its
    // assignments only when the matches on its own line hold. That is why one line is picked out
    // and searched for everything.
    const QStringList ttyLines = lines.filter(QStringLiteral("SUBSYSTEM==\"tty\""));
    QCOMPARE(ttyLines.size(), 1);
    const QString tty = ttyLines.first();
    QVERIFY2(tty.contains(ids), qPrintable(tty));
    QVERIFY(tty.contains(QStringLiteral("TAG+=\"uaccess\"")));
    // This property tells ModemManager to leave the port alone; otherwise it might probe the stage
    // as if it were a modem.
    QVERIFY(tty.contains(QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}=\"1\"")));
}

void TestPackage::installedProgramFindsItsFiles() {
    // The licence windows and the translations look relative to the program's folder.
    const QDir bin(installed("usr/bin"));
    for (const char *name : {"LICENSE.txt", "THIRD-PARTY-LICENSES.txt"}) {
        const QString path =
            bin.filePath(QStringLiteral("../share/doc/quorvane/") + QString::fromLatin1(name));
        // The packaged texts must equal those in the source tree, character for character.
        QCOMPARE(readText(path),
                 readText(QStringLiteral(QUORVANE_SOURCE_DIR "/") + QString::fromLatin1(name)));
    }
    // One compiled translation is enough here; the test does not say which languages must exist.
    QVERIFY(!QDir(bin.filePath(QStringLiteral("../share/quorvane/translations")))
                 .entryList({"quorvane_*.qm"}, QDir::Files)
                 .isEmpty());
}

void TestPackage::lintianFindsNoErrors() {
    // The run below ignores lintian's configuration files, so personal settings cannot hide a tag,
    // and it gets 300 seconds instead of the usual 120.
    if (tool("lintian").isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("lintian is not installed");
    // Info tags too: the hardening tags are only info.
    const Result lintian =
        run(tool("lintian"), {QStringLiteral("--no-cfg"), QStringLiteral("--display-info"), m_deb}, 300000);
    // Lintian starts each line with the severity letter, so "E: " at the start of a line marks an
    // error.
    const QStringList errors = lintian.output.split('\n').filter(QRegularExpression(QStringLiteral("^E: ")));
    QVERIFY2(errors.isEmpty(), qPrintable(lintian.output));
    // A missing hardening flag is only an info tag, but one that must not come back.
    const QStringList hardening =
        !QUORVANE_HARDENED
            ? QStringList()
            : lintian.output.split('\n').filter(QRegularExpression(QStringLiteral("^[EWIP]: .*hardening")));
    QVERIFY2(hardening.isEmpty(), qPrintable(hardening.join('\n')));
    // Warnings are left to a person to judge; they are shown, not failed on.
    if (!lintian.output.trimmed().isEmpty())
        qInfo().noquote() << lintian.output.trimmed();
}

// Each row runs programIsHardened() once, and the row's name tells in the report which program
// failed.
void TestPackage::programIsHardened_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("quorvane") << QStringLiteral("usr/bin/quorvane");
    QTest::newRow("quorvane-run") << QStringLiteral("usr/bin/quorvane-run");
}

void TestPackage::programIsHardened() {
    QFETCH(QString, program);
    if (!QUORVANE_HARDENED)
        QSKIP("this build type is built without the hardening flags");
    if (tool("hardening-check").isEmpty())
        QSKIP("hardening-check is not installed (devscripts)");
    // Control-flow protection is not among the distribution's default flags on this release.
    const Result check =
        run(tool("hardening-check"), {QStringLiteral("--nocfprotection"), installed(program)});
    // Only the start of each result is matched, as the tool may add a remark after "yes". The
    // features come before the exit code so that a failure names the missing one.
    for (const char *feature :
         {"Position Independent Executable: yes", "Stack protected: yes", "Fortify Source functions: yes",
          "Read-only relocations: yes", "Immediate binding: yes"})
        QVERIFY2(check.output.contains(QLatin1String(feature)), qPrintable(feature + ("\n" + check.output)));
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

void TestPackage::runnerNeedsNoDisplay() {
    if (tool("readelf").isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("readelf is not installed (binutils)");
    const Result dynamic = run(tool("readelf"), {QStringLiteral("-d"), installed("usr/bin/quorvane-run")});
    QCOMPARE(dynamic.exitCode, 0);
    // Qt Core must appear in the list. Without this, an output that named no libraries at all
    // would pass the two checks for absent ones.
    QVERIFY2(dynamic.output.contains(QLatin1String("libQt6Core")), qPrintable(dynamic.output));
    for (const char *library : {"libQt6Gui", "libQt6Widgets"})
        QVERIFY2(!dynamic.output.contains(QLatin1String(library)), qPrintable(dynamic.output));
    // Its manual page lists the exit codes its help lists.
    const Result help = run(installed("usr/bin/quorvane-run"), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QString manual = readText(QStringLiteral(QUORVANE_SOURCE_DIR "/packaging/quorvane-run.1.in"));
    // The first section() takes what follows the heading, the second cuts it at the next .SH, so
    // numbers in other parts of the page are not collected.
    const QString exitSection =
        manual.section(QStringLiteral(".SH EXIT STATUS"), 1).section(QStringLiteral(".SH"), 0, 0);
    // In the manual a code stands alone on a line, as in ".B 130"; in the help it follows two
    // spaces and is followed by another.
    static const QRegularExpression manualCode(QStringLiteral("^\\.B (\\d+)$"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression helpCode(QStringLiteral("^  (\\d+) "),
                                             QRegularExpression::MultilineOption);
    QStringList inManual, inHelp;
    for (auto it = manualCode.globalMatch(exitSection); it.hasNext();)
        inManual << it.next().captured(1);
    for (auto it = helpCode.globalMatch(help.output.section(QStringLiteral("Exit codes:"), 1)); it.hasNext();)
        inHelp << it.next().captured(1);
    // One code is asked for by name, because two empty lists would also be equal if a pattern
    // stopped matching.
    QVERIFY(inManual.contains(QStringLiteral("130")));
    // Compared as ordered lists, so both texts must give the same codes in the same order.
    QCOMPARE(inManual, inHelp);
}

void TestPackage::thirdPartyLicencesNameEveryLibrary() {
    // What users get is the optimised, hardened build; a debug or sanitizer build links more.
    if (!QUORVANE_HARDENED)
        QSKIP("only the package of the optimised, hardened build is what users get");
    // The package's dependencies are computed from the libraries the program links, so a newly
    // linked library shows up here and must be named in the licence file the user sees.
    const QString depends =
        run(tool("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")}).output.trimmed();
    // With no dependencies the loop below would check nothing and pass.
    QVERIFY(!depends.isEmpty());
    const QString licences = readText(installed("usr/share/doc/quorvane/THIRD-PARTY-LICENSES.txt"));
    QVERIFY(!licences.isEmpty());
    // Package name prefix, and the name the licence file gives the library; an empty name marks
    // the compiler's and the C library's runtime, which need no notice.
    const QList<QPair<QString, QString>> names{
        {QStringLiteral("libqt6serialport"), QStringLiteral("Qt Serial Port")},
        {QStringLiteral("libqt6"), QStringLiteral("Qt 6")},
        {QStringLiteral("libboost-stacktrace"), QStringLiteral("Boost.Stacktrace")},
        {QStringLiteral("zlib1g"), QStringLiteral("zlib")},
        {QStringLiteral("libc6"), {}},
        {QStringLiteral("libgcc-s1"), {}},
        {QStringLiteral("libstdc++6"), {}},
    };
    for (const QString &entry : depends.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Keeps the name and drops the version condition: " libc6 (>= 2.34)" becomes "libc6".
        const QString package = entry.trimmed().section(QLatin1Char(' '), 0, 0);
        // The first matching prefix wins, so longer prefixes must come earlier in the table.
        // libqt6serialport6 also starts with "libqt6" and would otherwise be looked up as "Qt 6"
        // instead of "Qt Serial Port".
        const auto known = std::find_if(names.begin(), names.end(), [&package](const auto &name) {
            return package.startsWith(name.first);
        });
        // An unknown package fails on purpose: whoever links a new library has to add it to the
        // table, with its licence name or with an empty one.
        QVERIFY2(known != names.end(),
                 qPrintable(QStringLiteral("%1 is linked but not accounted for").arg(package)));
        if (!known->second.isEmpty())
            QVERIFY2(licences.contains(known->second),
                     qPrintable(QStringLiteral("%1 (%2) is not in THIRD-PARTY-LICENSES.txt")
                                    .arg(known->second, package)));
    }
}

// Creates only a QCoreApplication, so the test runs without a display. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
