#include "util/WindowIcon.h"

#include <QApplication>
#include <QtTest>

#include <future>

class TestWindowIcon : public QObject {
    Q_OBJECT
  private slots:
    void imagesReadElsewhereGiveTheFilesIcon();
};

// Start-up reads the icon's images on a thread of its own; the icon built from them must be the
// one the file gives, every size of it, and shared by every later window.
void TestWindowIcon::imagesReadElsewhereGiveTheFilesIcon() {
    const QIcon fromFile(QStringLiteral(":/halvex-icon"));
    QVERIFY(fromFile.availableSizes().size() > 1);

    std::promise<QList<QImage>> images;
    set_window_icon_images(images.get_future());
    std::thread reader([&images] { images.set_value(read_window_icon_images()); });
    const QIcon icon = window_icon();
    reader.join();

    QCOMPARE(icon.availableSizes(), fromFile.availableSizes());
    for (const QSize &size : fromFile.availableSizes())
        QCOMPARE(icon.pixmap(size).toImage(), fromFile.pixmap(size).toImage());
    QCOMPARE(window_icon().cacheKey(), icon.cacheKey());
    QCOMPARE(QApplication::windowIcon().cacheKey(), icon.cacheKey());
}

QTEST_MAIN(TestWindowIcon)
#include "tst_WindowIcon.moc"
