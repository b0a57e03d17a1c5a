#include "util/Translations.h"
#include "views/StatusBarView.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTranslator>

// The build puts translations/quorvane_de.qm beside this test program, as the install puts the
// program's own beside it.
class TestTranslations : public QObject {
    Q_OBJECT

  private slots:
    void noTranslationForALanguageNotDelivered();
    void deliveredLanguageReachesTheViews();
};

void TestTranslations::noTranslationForALanguageNotDelivered() {
    QCOMPARE(install_translation(*qApp, QLocale(QLocale::French, QLocale::France)), QString());
    StatusBar bar;
    bar.noUpdateAvailable();
    QCOMPARE(bar.update_label->text(), QStringLiteral("No update available"));
}

void TestTranslations::deliveredLanguageReachesTheViews() {
    const QString file = install_translation(*qApp, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(QDir::cleanPath(file),
             QDir(QCoreApplication::applicationDirPath()).filePath("translations/quorvane_de.qm"));
    StatusBar bar;
    bar.noUpdateAvailable();
    QCOMPARE(bar.update_label->text(), QStringLiteral("Kein Update verfügbar"));
    // Texts the translation does not hold stay as written.
    bar.updateError();
    QCOMPARE(bar.update_label->text(), QStringLiteral("Error checking for updates"));
}

QTEST_MAIN(TestTranslations)
#include "tst_Translations.moc"
