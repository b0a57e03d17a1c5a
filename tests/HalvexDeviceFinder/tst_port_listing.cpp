/*
 * Feeds hand-made port lists to the filter that drops a macOS dial-in device when its call-out
 * twin is listed too, and compares the names that remain, in order.
 */
#include "HalvexDeviceFinder/port_listing.h"

#include <QTest>

// Lets the list type be used as a test data column.
Q_DECLARE_METATYPE(QList<SerialPortEntry>)

class TestPortListing : public QObject {
    Q_OBJECT
  private slots:
    void dialInTwinsAreLeftOut_data();
    void dialInTwinsAreLeftOut();
};

// Twins share the name after "cu." or "tty.". The expected lists keep the input order, so {tty,
// bluetooth, cu} becomes bluetooth, cu: the dial-in entry goes even though its twin comes later.
void TestPortListing::dialInTwinsAreLeftOut_data() {
    QTest::addColumn<QList<SerialPortEntry>>("ports");
    QTest::addColumn<QStringList>("kept");
    const SerialPortEntry cu{"/dev/cu.usbmodem1101", 12062, 1808};
    const SerialPortEntry tty{"/dev/tty.usbmodem1101", 12062, 1808};
    const SerialPortEntry bluetooth{"/dev/cu.Bluetooth-Incoming-Port", {}, {}};
    QTest::newRow("one stage listed twice") << QList<SerialPortEntry>{cu, tty} << QStringList{cu.name};
    QTest::newRow("dial-in listed first")
        << QList<SerialPortEntry>{tty, bluetooth, cu} << QStringList{bluetooth.name, cu.name};
    // A dial-in device without its call-out twin is still a port.
    QTest::newRow("lone dial-in device") << QList<SerialPortEntry>{tty} << QStringList{tty.name};
    // Names without these prefixes pass through unchanged, with or without USB ids.
    QTest::newRow("other systems' names")
        << QList<SerialPortEntry>{{"/dev/ttyACM0", 12062, 1808}, {"COM3", {}, {}}}
        << QStringList{"/dev/ttyACM0", "COM3"};
}

void TestPortListing::dialInTwinsAreLeftOut() {
    QFETCH(QList<SerialPortEntry>, ports);
    QFETCH(QStringList, kept);
    QStringList names;
    for (const SerialPortEntry &port : without_dial_in_twins(ports))
        names << port.name;
    QCOMPARE(names, kept);
}

QTEST_GUILESS_MAIN(TestPortListing)
#include "tst_port_listing.moc"
