/*
 * Builds the About and licence dialogs and checks their texts, icon, logo colours, closing keys
 * and the loading of licence text. The tests share the process's working directory, which
 * initTestCase moves to an empty temporary folder; a licence file is there only while a test has
 * written one, and cleanup takes it away again. A LicenseDialog that finds no file logs a critical
 * message, so tests that expect this announce it with QTest::ignoreMessage before building the
 * dialog. The logo is judged by rendering it and counting pixel colours.
 */
#include "views/AboutView.h"
#include "views/LicenseView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the logo's opaque pixels near white and near the dark blue of the blue logo.
std::pair<int, int> whiteAndBluePixels(QSvgWidget *logo) {
    QImage image(200, 120, QImage::Format_ARGB32);
    // The background starts transparent, so pixels the logo does not cover have alpha 0 and are
    // skipped below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    logo->renderer()->render(&painter);
    // Painting has to end before the image is read.
    painter.end();
    int white = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Leaves out soft edges, whose blended colours would belong to neither count.
            if (c.alpha() < 250)
                continue;
            // White needs all three channels above 240. Blue allows 11 either side of each
            // channel, so red, at 0x39 = 57, may run from 46 to 68.
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                ++white;
            else if (qAbs(c.red() - 0x39) < 12 && qAbs(c.green() - 0x49) < 12 && qAbs(c.blue() - 0x9C) < 12)
                ++blue;
        }
    }
    return {white, blue};
}

// The comparison is strict, so a logo that draws nothing counts 0 and 0 and passes neither this
// check nor the white one.
bool showsBlueLogo(QSvgWidget *logo) {
    const auto [white, blue] = whiteAndBluePixels(logo);
    return blue > white;
}

bool showsWhiteLogo(QSvgWidget *logo) {
    const auto [white, blue] = whiteAndBluePixels(logo);
    return white > blue;
}

// Replaces what the file held. The file is closed when the function returns, so the bytes are on
// disk before a dialog reads them. A failed check marks the running test as failed but returns
// from this helper only.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestAboutLicenseViews : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void aboutTexts();
    void aboutShowsTheVersion();
    void windowsShareOneIcon();
    void logoFollowsPaletteThenTheme();
    void escapeClosesOtherKeysDoNot_data();
    void escapeClosesOtherKeysDoNot();
    void licenseTitlesAndSize();
    void missingFileShowsReason_data();
    void missingFileShowsReason();
    void fileFromWorkingDirectory();
    void bigFileStopsAtLimit();

  private:
    QString m_startDir;
    // Serves as the working directory during the tests and is deleted together with the test
    // object.
    QTemporaryDir m_dir;
};

void TestAboutLicenseViews::initTestCase() {
    // Set before a dialog is built, because the titles and the About heading contain the
    // application name.
    QApplication::setApplicationName("Quorvane");
    m_startDir = QDir::currentPath();
    QVERIFY(m_dir.isValid());
    // The test program's folder holds no licence files; neither does this one.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

// Runs after each test and each data row, so the next one starts without licence files. Removing
// something that is not there simply fails. The rmdir is for the row that puts a folder under the
// file's name, which QFile::remove would not take away.
void TestAboutLicenseViews::cleanup() {
    QFile::remove(m_dir.filePath("LICENSE.txt"));
    QFile::remove(m_dir.filePath("THIRD-PARTY-LICENSES.txt"));
    QDir(m_dir.path()).rmdir("LICENSE.txt");
}

void TestAboutLicenseViews::aboutTexts() {
    AboutDialog about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.title_text->text(), QStringLiteral("Quorvane"));
    QCOMPARE(about.title_text->font().weight(), QFont::DemiBold);
    QCOMPARE(about.about_text->text(),
             QStringLiteral("Application for controlling the Halvex Peltier Stage."));
    // The attribution is one label holding two lines. The first lists the components, the second
    // refers to the licence.
    const QStringList lines = about.attribution_text->text().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("Built with Qt 6 and: "));
    QVERIFY(lines[0].endsWith(", Open Sans Font, Phosphor Icons, Material Design Icons."));
    QCOMPARE(lines[1], QStringLiteral("For full copyright information, see the software license."));
    // Every library the program links is named; zlib checksums the recording journal.
    for (const char *library : {"Qt Serial Port", "Boost.Stacktrace", "nlohmann/json", "zlib"})
        QVERIFY2(lines[0].contains(QLatin1String(library)), library);
    QCOMPARE(about.copyright_text->text(), QStringLiteral("Copyright © 2026 Halvex."));
    QVERIFY(about.parentWidget() == nullptr);
}

// The window is shown first because visibility and label positions mean something only once the
// layout has run. The version macro must be a string literal, since it is joined to "Version " at
// compile time.
void TestAboutLicenseViews::aboutShowsTheVersion() {
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.version_text->isVisible());
    QCOMPARE(about.version_text->text(), QStringLiteral("Version " QUORVANE_VERSION));
    // Under the title, in the text column.
    QVERIFY(about.version_text->y() > about.title_text->y());
    QCOMPARE(about.version_text->x(), about.title_text->x());
}

void TestAboutLicenseViews::windowsShareOneIcon() {
    // One call covers one message, and each of the two licence dialogs logs one. An announced
    // message that never comes would fail the test too.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not read"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not read"));
    AboutDialog about;
    LicenseDialog own(false);
    LicenseDialog others(true);
    // Every size of the icon file is there...
    const QList<QSize> sizes = about.windowIcon().availableSizes();
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    // ...read once: the three windows hold the same icon, not three readings of the file.
    QCOMPARE(own.windowIcon().cacheKey(), about.windowIcon().cacheKey());
    QCOMPARE(others.windowIcon().cacheKey(), about.windowIcon().cacheKey());
}

// The first logo follows the palette in force when the dialog is built. After that updateTheme
// decides.
void TestAboutLicenseViews::logoFollowsPaletteThenTheme() {
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    AboutDialog about;
    // Restored before the check, so a failure cannot leave the light palette to later tests. The
    // logo must stay blue although the application palette has changed back.
    QApplication::setPalette(original);
    QVERIFY(showsBlueLogo(about.svg_logo));

    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    about.updateTheme("dark");
    QVERIFY(showsWhiteLogo(about.svg_logo));
    // An unrecognised theme name right after "dark" must still leave the white logo in place.
    about.updateTheme("unknown");
    QVERIFY(showsWhiteLogo(about.svg_logo));
    about.updateTheme("light");
    QVERIFY(showsBlueLogo(about.svg_logo));
    QVERIFY(about.svg_logo->renderer()->aspectRatioMode() == Qt::KeepAspectRatio);
}

void TestAboutLicenseViews::escapeClosesOtherKeysDoNot_data() {
    QTest::addColumn<bool>("license");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("About, Escape") << false << int(Qt::Key_Escape) << true;
    QTest::newRow("About, Return") << false << int(Qt::Key_Return) << false;
    QTest::newRow("About, letter") << false << int(Qt::Key_A) << false;
    QTest::newRow("licence, Escape") << true << int(Qt::Key_Escape) << true;
    QTest::newRow("licence, Space") << true << int(Qt::Key_Space) << false;
}

// Both dialogs are built for every row and only one is shown, so the message about the missing
// licence is expected in the About rows as well.
void TestAboutLicenseViews::escapeClosesOtherKeysDoNot() {
    QFETCH(bool, license);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not read"));
    LicenseDialog licenseWindow;
    AboutDialog about;
    // The cast gives both branches the common type QWidget pointer, which the conditional operator
    // cannot find from two different dialog types.
    QWidget *window = license ? static_cast<QWidget *>(&licenseWindow) : &about;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key(key));
    // A closed window is hidden but still exists here, so visibility tells whether the key closed
    // it.
    QCOMPARE(window->isVisible(), !closes);
}

void TestAboutLicenseViews::licenseTitlesAndSize() {
    // Announced per file name: the dialog built without an argument asks for the program's own
    // licence, the one built with true for the third-party text.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not read LICENSE.txt"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not read THIRD-PARTY-LICENSES.txt"));
    LicenseDialog own;
    LicenseDialog others(true);
    QCOMPARE(own.windowTitle(), QStringLiteral("Halvex Quorvane License"));
    QCOMPARE(others.windowTitle(), QStringLiteral("Halvex Quorvane Third Party License"));
    QCOMPARE(own.size(), QSize(550, 600));
    QVERIFY(own.license_box->isReadOnly());
    QVERIFY(own.parentWidget() == nullptr);
}

void TestAboutLicenseViews::missingFileShowsReason_data() {
    QTest::addColumn<bool>("thirdParty");
    QTest::addColumn<bool>("directoryInTheWay");
    QTest::addColumn<QString>("text");
    QTest::newRow("own licence") << false << false
                                 << "Could not read LICENSE.txt: No such file or directory.";
    QTest::newRow("third party") << true << false
                                 << "Could not read THIRD-PARTY-LICENSES.txt: No such file or directory.";
    // A folder in the file's place must read exactly like a missing file.
    QTest::newRow("a folder of that name")
        << false << true << "Could not read LICENSE.txt: No such file or directory.";
}

void TestAboutLicenseViews::missingFileShowsReason() {
    QFETCH(bool, thirdParty);
    QFETCH(bool, directoryInTheWay);
    QFETCH(QString, text);
    if (directoryInTheWay)
        QVERIFY(QDir(m_dir.path()).mkdir("LICENSE.txt"));
    // The log line begins with the text shown in the box and goes on with the places searched. The
    // text is escaped so that its dots match only dots.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^" + QRegularExpression::escape(text) + " Searched: "));
    LicenseDialog window(thirdParty);
    // The box holds the reason alone, without the list of searched places.
    QCOMPARE(window.license_box->toPlainText(), text);
}

void TestAboutLicenseViews::fileFromWorkingDirectory() {
    const QByteArray content = "MIT License\n\nCopyright (c) 2026 Halvex — ©\n<not a tag> & more\n";
    writeFile(m_dir.filePath("LICENSE.txt"), content);
    writeFile(m_dir.filePath("THIRD-PARTY-LICENSES.txt"), "Qt 6\nLGPL\n");
    LicenseDialog own;
    LicenseDialog others(true);
    QCOMPARE(own.license_box->toPlainText(), QString::fromUtf8(content));
    QCOMPARE(others.license_box->toPlainText(), QStringLiteral("Qt 6\nLGPL\n"));
    // The static loader gives the same text without a window.
    QCOMPARE(LicenseDialog::loadLicense(false), QString::fromUtf8(content));
}

void TestAboutLicenseViews::bigFileStopsAtLimit() {
    // The letter takes one byte in UTF-8, so the number of characters returned equals the number
    // of bytes read. The extra 1000 must be cut off.
    writeFile(m_dir.filePath("LICENSE.txt"), QByteArray(LicenseDialog::MAX_LICENSE_BYTES + 1000, 'a'));
    QCOMPARE(LicenseDialog::loadLicense(false).size(), LicenseDialog::MAX_LICENSE_BYTES);
}

QTEST_MAIN(TestAboutLicenseViews)
#include "tst_AboutLicenseViews.moc"
