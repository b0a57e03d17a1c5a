/*
 * Checks the device record, its network variant and the insertion-ordered map as values: equality,
 * hashing, field listing, text form and transport in a QVariant. Most tests start from one fully
 * filled record and compare it with a copy that differs in a chosen way. The hash tests depend on
 * the equality rules, since two records that compare equal must also hash alike. The map and
 * network tests then check that ordering, lookup and the added fields build on the same record
 * behaviour.
 */
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "HalvexDeviceFinder/HalvexDeviceMap.h"
#include "HalvexDeviceFinder/HalvexNetworkDeviceDetails.h"

#include <QHash>
#include <QTest>

#include <unordered_set>

namespace {

// Sets all eight fields, so a changed or missing field in another record shows up against it. It
// returns a fresh object on each call, which makes comparing full() with full() a comparison of
// two separate instances.
HalvexDeviceDetails full() {
    return HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"), Version("3.1"), 5025, 12062,
                               QString("710"));
}

}  // namespace

class TestHalvexDeviceDetails : public QObject {
    Q_OBJECT

  private slots:
    void eachFieldTakesPartInEquality_data();
    void eachFieldTakesPartInEquality();
    void servesAsHashKey();
    void asDictListsFieldsInOrder();
    void textFormNamesTypeAndEveryField();
    void travelsInQVariant();
    void deviceMapKeepsInsertionOrder();
    void networkVariantAddsItsFields();
};

// Each row repeats the values of full() with a single field altered. An equality operator that
// forgot that field would call the two records equal and fail just the row that bears its name.
void TestHalvexDeviceDetails::eachFieldTakesPartInEquality_data() {
    QTest::addColumn<HalvexDeviceDetails>("other");
    const auto base = full();
    QTest::newRow("address") << HalvexDeviceDetails("/dev/ttyUSB1", "HX-PS1", 1001, Version("1.2.0"),
                                                    Version("3.1"), 5025, 12062, QString("710"));
    QTest::newRow("product_id") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS2", 1001, Version("1.2.0"),
                                                       Version("3.1"), 5025, 12062, QString("710"));
    QTest::newRow("serial_no") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1002, Version("1.2.0"),
                                                      Version("3.1"), 5025, 12062, QString("710"));
    QTest::newRow("firmware") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.1"),
                                                     Version("3.1"), 5025, 12062, QString("710"));
    // An absent version must differ from a present one, which is a separate case from two present
    // versions that differ.
    QTest::newRow("firmware absent") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, std::nullopt,
                                                            Version("3.1"), 5025, 12062, QString("710"));
    QTest::newRow("electronics") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"),
                                                        Version("3.2"), 5025, 12062, QString("710"));
    QTest::newRow("port") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"),
                                                 Version("3.1"), 5026, 12062, QString("710"));
    QTest::newRow("vid") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"),
                                                Version("3.1"), 5025, 12063, QString("710"));
    // The vid can be held as a number or as text, and the kind counts: the number 12062 and the
    // text "12062" are different values even though their digits agree.
    QTest::newRow("vid as text instead of number")
        << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"), Version("3.1"), 5025,
                               QString("12062"), QString("710"));
    QTest::newRow("pid") << HalvexDeviceDetails("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2.0"),
                                                Version("3.1"), 5025, 12062, QString("711"));
}

void TestHalvexDeviceDetails::eachFieldTakesPartInEquality() {
    QFETCH(HalvexDeviceDetails, other);
    // Written as a negated == so that the equality operator itself is exercised. The
    // self-comparison below also covers the row without firmware, where two absent values have to
    // count as equal.
    QVERIFY(!(other == full()));
    QVERIFY(other == other);
    QVERIFY(full() == full());
}

// Checks both hash routes: qHash() through QHash and the standard hash through std::unordered_set.
// Both need equal records to give equal hashes, or a lookup would search the wrong bucket and miss
// the entry.
void TestHalvexDeviceDetails::servesAsHashKey() {
    QHash<HalvexDeviceDetails, int> seen;
    seen.insert(full(), 1);
    seen.insert(HalvexDeviceDetails("/dev/ttyUSB1", "HX-PS1", 7), 2);
    QCOMPARE(seen.value(full()), 1);
    // Versions that compare equal despite trailing zeros must find the same entry.
    const HalvexDeviceDetails shortVersion("/dev/ttyUSB0", "HX-PS1", 1001, Version("1.2"), Version("3.1.0"),
                                           5025, 12062, QString("710"));
    // "1.2" stands against "1.2.0" and "3.1.0" against "3.1", so zeros are missing on one side and
    // surplus on the other. A hash taken from the version text would break the next check.
    QCOMPARE(shortVersion, full());
    QCOMPARE(qHash(shortVersion), qHash(full()));
    QCOMPARE(seen.value(shortVersion), 1);

    // Three records go in and two stay: full() and shortVersion are equal and collapse into one,
    // while the third has another address.
    std::unordered_set<HalvexDeviceDetails> set{full(), shortVersion,
                                                HalvexDeviceDetails("/dev/ttyUSB1", "", 0)};
    QCOMPARE(set.size(), size_t(2));
}

// The order is part of the contract: the later checks pick fields by index, and
// networkVariantAddsItsFields() expects its two extra fields to follow these eight.
void TestHalvexDeviceDetails::asDictListsFieldsInOrder() {
    const DeviceFields fields = full().asDict();
    QStringList names;
    for (const auto &field : fields)
        names << field.first;
    QCOMPARE(names, QStringList({"address", "product_id", "serial_no", "firmware", "electronics", "port",
                                 "vid", "pid"}));
    QCOMPARE(fields[0].second.toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(fields[2].second.toLongLong(), 1001);
    // A version is listed as its text, whereas the serial number and a numeric vid can be read
    // back as numbers.
    QCOMPARE(fields[3].second.toString(), QStringLiteral("1.2.0"));
    QCOMPARE(fields[6].second.toInt(), 12062);
    QCOMPARE(fields[7].second.toString(), QStringLiteral("710"));

    const DeviceFields sparse = HalvexDeviceDetails("COM3", "HX-PS1", 5).asDict();
    // The three-argument constructor fills indexes 0 to 2, address, product_id and serial_no. From
    // index 3 on the values are optional, and an absent one is listed as a null variant.
    for (int i = 3; i < sparse.size(); ++i)
        QVERIFY2(sparse[i].second.isNull(), qPrintable(sparse[i].first));
}

// The exact text is compared, so quoting matters: text values stand in single quotes, while
// numbers, versions and None do not. That is why pid='710' is quoted and vid=12062 is not.
void TestHalvexDeviceDetails::textFormNamesTypeAndEveryField() {
    QCOMPARE(
        full().toString(),
        QStringLiteral("HalvexDeviceDetails(address='/dev/ttyUSB0', product_id='HX-PS1', serial_no=1001, "
                       "firmware=1.2.0, electronics=3.1, port=5025, vid=12062, pid='710')"));
    QCOMPARE(
        HalvexDeviceDetails("COM3", "HX-PS1", 5, Version("2.0")).toString(),
        QStringLiteral("HalvexDeviceDetails(address='COM3', product_id='HX-PS1', serial_no=5, firmware=2.0, "
                       "electronics=None, port=None, vid=None, pid=None)"));
}

// Both the record and the map must survive being wrapped in a QVariant and taken out again,
// compared by value. This needs both types to be known to Qt's meta-type system.
void TestHalvexDeviceDetails::travelsInQVariant() {
    const QVariant value = QVariant::fromValue(full());
    QCOMPARE(value.value<HalvexDeviceDetails>(), full());
    HalvexDeviceMap map;
    map.insert(full().address(), full());
    QCOMPARE(QVariant::fromValue(map).value<HalvexDeviceMap>(), map);
}

void TestHalvexDeviceDetails::deviceMapKeepsInsertionOrder() {
    HalvexDeviceMap map;
    // Inserted as b, then a, so a map sorted by key would give the opposite order and fail.
    const HalvexDeviceDetails b("/dev/b", "HX-PS1", 2), a("/dev/a", "HX-PS1", 1);
    map.insert(b.address(), b);
    map.insert(a.address(), a);
    QCOMPARE(map.keys(), QStringList({"/dev/b", "/dev/a"}));
    // Replacing keeps the place.
    const HalvexDeviceDetails b2("/dev/b", "HX-PS1", 3);
    map.insert(b2.address(), b2);
    QCOMPARE(map.keys(), QStringList({"/dev/b", "/dev/a"}));
    QCOMPARE(*map.value("/dev/b"), b2);
    // A lookup yields an optional, so an unknown address is told apart from a stored record by
    // being empty.
    QVERIFY(!map.value("/dev/c").has_value());
    // The two-argument arg() fills both places in a single pass, so a percent sign in the first
    // text would not be taken for a place marker.
    QCOMPARE(map.toString(), QStringLiteral("{'/dev/b': %1, '/dev/a': %2}").arg(b2.toString(), a.toString()));
}

void TestHalvexDeviceDetails::networkVariantAddsItsFields() {
    // Electronics is left absent on purpose and vid and pid are not given, so the text form has
    // both present and None values among the shared fields.
    const HalvexDeviceDetails common("192.168.1.20", "HX-LD1", 42, Version("1.0"), std::nullopt, 5025);
    const HalvexNetworkDeviceDetails record(common, "00:1b:2c:3d:4e:5f", QString("lab-driver"));
    const DeviceFields fields = record.asDict();
    // Eight shared fields plus two of its own make ten, with the new ones last at indexes 8 and 9.
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields[8].first, QStringLiteral("mac_address"));
    QCOMPARE(fields[9].first, QStringLiteral("hostname"));
    QCOMPARE(fields[9].second.toString(), QStringLiteral("lab-driver"));
    QVERIFY(record.toString().startsWith("HalvexNetworkDeviceDetails(address='192.168.1.20', "));
    QVERIFY(record.toString().endsWith(", mac_address='00:1b:2c:3d:4e:5f', hostname='lab-driver')"));
    // Only the last part of the MAC address differs. If equality looked at the shared fields
    // alone, the two records would be equal and the second hash entry would overwrite the first.
    const HalvexNetworkDeviceDetails other(common, "00:1b:2c:3d:4e:60", QString("lab-driver"));
    QVERIFY(!(record == other));
    QHash<HalvexNetworkDeviceDetails, int> seen{{record, 1}, {other, 2}};
    QCOMPARE(seen.value(record), 1);
    // Absent values read as the rest of the log writes them.
    const HalvexNetworkDeviceDetails unnamed(common, "00:1b:2c:3d:4e:5f");
    QVERIFY2(
        unnamed.toString().endsWith(", vid=None, pid=None, mac_address='00:1b:2c:3d:4e:5f', hostname=None)"),
        qPrintable(unnamed.toString()));
}

// Supplies main() with a core application and no GUI, so the test runs without a display. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHalvexDeviceDetails)
#include "tst_HalvexDeviceDetails.moc"
