/*
 * Checks that the device search finds a simulated stage for as long as its SimulatedStagePort
 * object exists and nothing afterwards, with the list of real ports replaced by an empty one.
 */
#include "HalvexDeviceFinder/device_search.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "StageSim/SimulatedStagePort.h"

#include <QTest>

#include <optional>

class TestSimulatedStagePort : public QObject {
    Q_OBJECT

  private slots:
    void discoveryFindsTheSimulatedStageWhileItLives();
};

void TestSimulatedStagePort::discoveryFindsTheSimulatedStageWhileItLives() {
    // No real ports, so the result cannot depend on the machine.
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    QString address;
    {
        // The inner block ends this object's life before the second search.
        SimulatedStagePort simulated;
        address = simulated.portPath();
        QVERIFY(!address.isEmpty());
        const HalvexDeviceMap devices = find_peltier_stages();
        // Checked first, since the lookup below is dereferenced and needs the key to exist.
        QCOMPARE(devices.keys(), QStringList({address}));
        const HalvexDeviceDetails details = *devices.value(address);
        QVERIFY(!details.product_id().isEmpty());
        QVERIFY(details.firmware().has_value());
    }
    QVERIFY(find_peltier_stages().isEmpty());
    QVERIFY(list_serial_ports().isEmpty());
    // Removes the replacement source again.
    set_serial_port_source({});
}

QTEST_GUILESS_MAIN(TestSimulatedStagePort)
#include "tst_SimulatedStagePort.moc"
