/*
 * Tests the search for stages from reply parsing up to whole searches over pseudo-terminals. A
 * test presents a made-up list of ports, runs a search and then compares the returned map, the
 * commands each scripted port received and the errors written to the root log. The port list, the
 * opening hooks and the captured lines are process-wide state, so cleanup() resets the first two
 * after each test and a new capture clears the last. A port that fails must cost one log entry and
 * leave the other ports' results intact.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/device_search.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/port_opening.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "ScriptedStage.h"
#include "StageSim/StageSimulator.h"

#include <QMutex>
#include <QSerialPort>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {

// Collects the records written under the root logger while it exists.
class RootLogCapture {
  public:
    // Lines of an earlier capture are dropped first, as the list is static and outlives each
    // object. The previous handler is kept so the destructor can put it back.
    RootLogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&RootLogCapture::handle);
    }
    ~RootLogCapture() { qInstallMessageHandler(m_previous); }

    QStringList errors() const {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

  private:
    // Keeps critical messages of the "root" category and swallows everything else, since nothing
    // is passed on to the previous handler. It must be static because Qt takes a plain function
    // pointer, which is also why the lines it fills are static.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type == QtCriticalMsg && qstrcmp(context.category, "root") == 0) {
            // Qt may call a message handler from any thread that logs, so the list is guarded here
            // and in errors().
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
    }

    QtMessageHandler m_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

// Builds an entry with the first vendor id and first stage product id, a pair that passes the USB
// id filter. Whether the port then turns up depends only on opening and probing it.
SerialPortEntry stagePort(const QString &name) {
    return {name, HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()};
}

// The list is captured by value because the source is called later, during the search, when the
// caller's temporary list is already gone.
void presentPorts(const QList<SerialPortEntry> &ports) {
    set_serial_port_source([ports] { return ports; });
}

using Replies = QMap<QByteArray, QByteArray>;

}  // namespace

class TestDeviceSearch : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early. Without it a fake port list or opener would leak into the next test. Virtual
    // ports are not covered here, so a test that adds one has to remove it.
    void cleanup() {
        set_serial_port_source({});
        set_port_open_system({});
    }

    void parseResponse_data();
    void parseResponse();
    void parseResponseRefusesInvalidAndBadBytes_data();
    void parseResponseRefusesInvalidAndBadBytes();

    void badBytesAreQuotedByTheirStart();
    void filterKeepsOnlyStageIdsInOrder();
    void noMatchingPortOpensNothing();
    void probeOutcome_data();
    void probeOutcome();
    void twoStagesInEnumerationOrder();
    void listedAddressesAreLeftOut();
    void portThatCannotBeOpenedIsSkipped_data();
    void portThatCannotBeOpenedIsSkipped();
    void virtualPortIsListedAfterTheSystemPorts();
    void simulatedStagesAreFound();
};

void TestDeviceSearch::parseResponse_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("value");

    QTest::newRow("reply word and value") << QByteArray("<device HX-PS1>\r\n") << "HX-PS1";
    QTest::newRow("colon after reply word") << QByteArray("serial: 1001") << "1001";
    QTest::newRow("colon without blank") << QByteArray("<serial:1001>") << "1001";
    // Only the last blank-separated word counts as the value, so "Peltier Stage" comes out as
    // "Stage".
    QTest::newRow("value with a blank keeps its last word")
        << QByteArray("<device Peltier Stage>") << "Stage";
    // One bracket goes from each end, which turns "<<x>>" into "<x>" and not into "x".
    QTest::newRow("only one bracket of each side removed") << QByteArray("<<x>>") << "<x>";
    QTest::newRow("bare value") << QByteArray("  1.2.0 ") << "1.2.0";
    // An empty value is a valid parse result here and raises no error.
    QTest::newRow("trailing colon gives empty value") << QByteArray("firmware:") << "";
    // The refusal of "invalid" is case-sensitive; the capitalised word passes as ordinary text.
    QTest::newRow("capitalised Invalid is a value") << QByteArray("<device Invalid>") << "Invalid";
    // The two escaped bytes are one character in UTF-8. The second escape ends before the "g",
    // which is no hexadecimal digit.
    QTest::newRow("multi-byte UTF-8")
        << QByteArray("<device St\xc3\xa4ge>") << QString::fromUtf8("St\xc3\xa4ge");
}

void TestDeviceSearch::parseResponse() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, value);
    QCOMPARE(parse_response(reply), value);
    // Text and bytes are read alike.
    QCOMPARE(parse_response(QString::fromUtf8(reply)), value);
}

// Pairs each unacceptable reply with the kind of error expected. Malformed bytes have a kind of
// their own, while a reported "invalid" and an embedded NUL share ValueError.
void TestDeviceSearch::parseResponseRefusesInvalidAndBadBytes_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("kind");

    QTest::newRow("invalid as the value") << QByteArray("<device invalid>") << "ValueError";
    // The word is refused anywhere inside the value, not just when it is the whole value.
    QTest::newRow("invalid inside the value") << QByteArray("<serial xinvalidx>") << "ValueError";
    // The bytes 0xff and 0xfe never occur in valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("<device \xff\xfe>") << "UnicodeDecodeError";
    // The length is given because the constructor would otherwise stop at the NUL. An octal escape
    // takes at most three digits, so "\0009" is a NUL followed by "9": nine bytes before it, the
    // NUL, "9" and ">" make 12.
    QTest::newRow("NUL inside the value") << QByteArray("<serial 1\0009>", 12) << "ValueError";
    // Here the NUL comes after the closing bracket as the twelfth byte, and the reply must still
    // be refused.
    QTest::newRow("NUL at the end") << QByteArray("<serial 19>\0", 12) << "ValueError";
}

void TestDeviceSearch::parseResponseRefusesInvalidAndBadBytes() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, kind);
    try {
        parse_response(reply);
        QFAIL("no error raised");
    } catch (const Error &error) {
        QCOMPARE(error.kind(), kind);
        // The NUL rows share the kind ValueError but not necessarily this message, so for them
        // only the kind is compared.
        if (kind == QLatin1String("ValueError") && !reply.contains('\0'))
            QCOMPARE(error.message(), QStringLiteral("Invalid command"));
    }
}

// A huge bad reply must not flood the log. Of 100000 bytes the message shows the first 64 as
// hexadecimal pairs separated by blanks, 64 * 2 + 63 = 191 characters, followed by the total
// length.
void TestDeviceSearch::badBytesAreQuotedByTheirStart() {
    const QByteArray garbage(100000, '\xff');
    try {
        parse_response(garbage);
        QFAIL("no error raised");
    } catch (const Error &error) {
        QCOMPARE(error.message(), QStringLiteral("Reply is not valid UTF-8: ") +
                                      QString::fromLatin1(QByteArray(64, '\xff').toHex(' ')) +
                                      QStringLiteral(" ... (100000 bytes)"));
    }
}

// Both ids have to match. The entries cover no ids, a wrong vendor, a wrong product and a missing
// product id, with the two matches placed so that sorting by name would swap them.
void TestDeviceSearch::filterKeepsOnlyStageIdsInOrder() {
    const int vid = HALVEX_VIDS.first();
    const int pid = PELTIER_STAGE_PIDS.first();
    presentPorts({
        {"/dev/ttyS0", std::nullopt, std::nullopt},
        {"/dev/ttyUSB3", vid, pid},
        {"/dev/ttyUSB0", vid + 1, pid},
        {"/dev/ttyUSB1", vid, pid + 1},
        {"/dev/ttyUSB2", vid, std::nullopt},
        {"/dev/ttyACM0", vid, pid},
    });
    QCOMPARE(search_halvex_usb_ids(PELTIER_STAGE_PIDS), QStringList({"/dev/ttyUSB3", "/dev/ttyACM0"}));
    // The product ids come from the argument: asking for pid + 1 picks the one port the first
    // search passed over.
    QCOMPARE(search_halvex_usb_ids({pid + 1}), QStringList({"/dev/ttyUSB1"}));
    // An empty set of product ids matches no port; it does not mean "any product".
    QVERIFY(search_halvex_usb_ids({}).isEmpty());
}

// Shows that the id filter runs before any port is opened. The scripted ports prove it by having
// received no command, the nonexistent one by leaving no error in the log.
void TestDeviceSearch::noMatchingPortOpensNothing() {
    // Each would answer a probe; none carries the stage's pair of ids.
    ScriptedStage otherVendor(ScriptedStage::identity("HX-PS1", "1", "1.0"));
    ScriptedStage otherProduct(ScriptedStage::identity("HX-PS1", "2", "1.0"));
    ScriptedStage noUsbIds(ScriptedStage::identity("HX-PS1", "3", "1.0"));
    presentPorts({
        {otherVendor.portName(), HALVEX_VIDS.first() + 1, PELTIER_STAGE_PIDS.first()},
        {otherProduct.portName(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first() + 1},
        {noUsbIds.portName(), std::nullopt, std::nullopt},
        // Opening this one would fail and log an error.
        {"/dev/quorvane-no-such-port", HALVEX_VIDS.first() + 1, PELTIER_STAGE_PIDS.first()},
    });

    RootLogCapture log;
    QVERIFY(find_peltier_stages().isEmpty());
    QVERIFY(otherVendor.commands().isEmpty());
    QVERIFY(otherProduct.commands().isEmpty());
    QVERIFY(noUsbIds.commands().isEmpty());
    QCOMPARE(log.errors(), QStringList());
}

// For rows with found set to false the product, serial and firmware columns are fillers that
// probeOutcome() does not read; errorKind is then a piece of text the log entry must contain. In
// the over-long row "<device " and ">" add 9 bytes to the MAX_PROBE_REPLY_BYTES in between, so the
// line passes the limit even before its line end.
void TestDeviceSearch::probeOutcome_data() {
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("product");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("errorKind");

    QTest::newRow("usual replies") << ScriptedStage::identity("HX-PS1", "1001", "1.2.0") << true << "HX-PS1"
                                   << qint64(1001) << "1.2.0"
                                   << "";
    QTest::newRow("replies with a colon") << Replies{{"<device?>", "device: HX-PS1"},
                                                     {"<serial?>", "serial: 1001"},
                                                     {"<firmware?>", "firmware: 2.0rc1"}}
                                          << true << "HX-PS1" << qint64(1001) << "2.0rc1"
                                          << "";
    QTest::newRow("capitalised Invalid as product code")
        << ScriptedStage::identity("Invalid", "7", "1.0") << true << "Invalid" << qint64(7) << "1.0"
        << "";
    // The same word that serves as a product code above fails here, because a serial number has to
    // be an integer.
    QTest::newRow("capitalised Invalid as serial number")
        << ScriptedStage::identity("HX-PS1", "Invalid", "1.0") << false << "" << qint64(0) << ""
        << "ValueError";
    QTest::newRow("lower-case invalid")
        << ScriptedStage::identity("invalid", "7", "1.0") << false << "" << qint64(0) << ""
        << "ValueError";
    QTest::newRow("firmware not a version")
        << ScriptedStage::identity("HX-PS1", "7", "beta") << false << "" << qint64(0) << ""
        << "InvalidVersion";
    // "12a" must fail as a whole; reading just the leading 12 would report a stage with a wrong
    // serial number.
    QTest::newRow("serial number not an integer")
        << ScriptedStage::identity("HX-PS1", "12a", "1.0") << false << "" << qint64(0) << ""
        << "ValueError";
    QTest::newRow("reply not UTF-8") << ScriptedStage::identity("HX-\xff", "7", "1.0") << false << ""
                                     << qint64(0) << ""
                                     << "UnicodeDecodeError";
    // Written out by hand because the NUL needs an explicit length. Cut at the NUL, the serial
    // number would read as a plausible 1, so the reply has to be refused instead.
    QTest::newRow("serial number cut at a NUL") << Replies{{"<device?>", "<device HX-PS1>"},
                                                           {"<serial?>", QByteArray("<serial 1\0009>", 12)},
                                                           {"<firmware?>", "<firmware 1.0>"}}
                                                << false << "" << qint64(0) << ""
                                                << "ValueError";
    // Fits the pseudo-terminal's buffer, so the stand-in's write does not block.
    QTest::newRow("reply line over 4 KiB")
        << Replies{{"<device?>", "<device " + QByteArray(MAX_PROBE_REPLY_BYTES, 'X') + ">"}} << false << ""
        << qint64(0) << ""
        << "longer than 4096 bytes";
    QTest::newRow("silent port") << Replies{} << false << "" << qint64(0) << ""
                                 << "TimeoutError";
    // The product reply alone is not enough: without the later answers the port yields no partial
    // record.
    QTest::newRow("falls silent after the first reply")
        << Replies{{"<device?>", "<device HX-PS1>"}} << false << "" << qint64(0) << ""
        << "TimeoutError";
}

// Runs each row through a complete search with two ports, the one under test first. A device
// counts as found only if all three replies arrive and parse.
void TestDeviceSearch::probeOutcome() {
    QFETCH(Replies, replies);
    QFETCH(bool, found);
    QFETCH(QString, product);
    QFETCH(qint64, serial);
    QFETCH(QString, firmware);
    QFETCH(QString, errorKind);

    ScriptedStage stage(replies);
    // A good stage after the one under test shows that a bad port does not end the search.
    ScriptedStage next(ScriptedStage::identity("HX-PS1", "999", "1.0"));
    presentPorts({stagePort(stage.portName()), stagePort(next.portName())});

    RootLogCapture log;
    const HalvexDeviceMap devices = find_peltier_stages();

    // Checked for good and bad rows alike, as the second port must be found whatever the first one
    // did.
    QVERIFY(devices.contains(next.portName()));
    QCOMPARE(devices.contains(stage.portName()), found);
    if (found) {
        QCOMPARE(devices.keys(), QStringList({stage.portName(), next.portName()}));
        // The expected record is built with four fields only, so the search must leave
        // electronics, port, vid and pid absent even though the port entry carries USB ids.
        QCOMPARE(*devices.value(stage.portName()),
                 HalvexDeviceDetails(stage.portName(), product, serial, Version(firmware)));
        QCOMPARE(log.errors(), QStringList());
    } else {
        QCOMPARE(devices.size(), 1);
        const QStringList errors = log.errors();
        // One failed port gives exactly one log entry, even when several of its replies are
        // unusable.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(
                     QStringLiteral("Error parsing response from %1.\n").arg(stage.portName())),
                 qPrintable(errors.first()));
        // Matched as a part of the text, so a row may name either an error kind or a phrase of the
        // message, as the over-long reply does.
        QVERIFY2(errors.first().contains(errorKind), qPrintable(errors.first()));
        // A bad reply is quoted by its start, never whole.
        QVERIFY2(errors.first().size() < 4000, qPrintable(errors.first()));
    }
}

void TestDeviceSearch::twoStagesInEnumerationOrder() {
    ScriptedStage first(ScriptedStage::identity("HX-PS1", "1001", "1.2.0"));
    ScriptedStage second(ScriptedStage::identity("HX-PS2", "1002", "1.3.0"));
    // Listed in the reverse of their creation, so the order can only come from the listing.
    presentPorts({stagePort(second.portName()), stagePort(first.portName())});

    const HalvexDeviceMap devices = find_peltier_stages();

    QCOMPARE(devices.keys(), QStringList({second.portName(), first.portName()}));
    QCOMPARE(devices.values(),
             QList<HalvexDeviceDetails>(
                 {HalvexDeviceDetails(second.portName(), "HX-PS2", 1002, Version("1.3.0")),
                  HalvexDeviceDetails(first.portName(), "HX-PS1", 1001, Version("1.2.0"))}));
    // Three identity queries each, in this order, framed without a line end.
    const QList<QByteArray> queries{"<device?>", "<serial?>", "<firmware?>"};
    // The exact comparison also rules out repeated or additional commands, so each port is probed
    // just once.
    QCOMPARE(first.commands(), queries);
    QCOMPARE(second.commands(), queries);
}

// A port that is already in use by the program must not be disturbed, so the excluded address is
// dropped before it is opened and not merely removed from the result.
void TestDeviceSearch::listedAddressesAreLeftOut() {
    ScriptedStage connected(ScriptedStage::identity("HX-PS1", "1", "1.0"));
    ScriptedStage free(ScriptedStage::identity("HX-PS1", "2", "1.0"));
    presentPorts({stagePort(connected.portName()), stagePort(free.portName())});

    const HalvexDeviceMap devices =
        find_photonics_devices(PELTIER_STAGE_PIDS, QStringList{connected.portName()});

    QCOMPARE(devices.keys(), QStringList({free.portName()}));
    // This has to come before the second search, which excludes nothing and so sends commands to
    // this port as well.
    QVERIFY(connected.commands().isEmpty());
    // Absent means none left out.
    QCOMPARE(find_photonics_devices(PELTIER_STAGE_PIDS, std::nullopt).size(), 2);
}

// The reason selects how portThatCannotBeOpenedIsSkipped() sets up the failure, and the other
// column is a phrase the logged message must contain for it.
void TestDeviceSearch::portThatCannotBeOpenedIsSkipped_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("says");
    QTest::newRow("unplugged") << "unplugged"
                               << "it was unplugged";
    QTest::newRow("refused") << "refused"
                             << "join the dialout group";
    QTest::newRow("held") << "held"
                          << "is in use by";
}

void TestDeviceSearch::portThatCannotBeOpenedIsSkipped() {
    QFETCH(QString, reason);
    QFETCH(QString, says);
    ScriptedStage stage(ScriptedStage::identity("HX-PS1", "5", "1.0"));
    QString address = stage.portName();
    // Declared at function level so that in the "held" row the port stays open until the search is
    // over.
    QSerialPort holder;
    if (reason == QLatin1String("unplugged")) {
        address = QStringLiteral("/dev/quorvane-no-such-port");
    } else if (reason == QLatin1String("refused")) {
        // Running as root, a real refusal cannot be had: the system answers as for a user without access.
        PortOpenSystem system;
        // The opener reports a refusal without touching the port. The separate access check then
        // has to answer EACCES, because a permission error with access allowed would be taken for
        // a port in use.
        system.open = [](QSerialPort &) {
            return PortOpenSystem::Attempt{QSerialPort::PermissionError, QStringLiteral("Permission denied")};
        };
        system.accessError = [](const QString &) { return EACCES; };
        set_port_open_system(system);
    } else {
        // A real second open within this process, so the search meets the serial library's own
        // lock on the port.
        holder.setPortName(address);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }
    presentPorts({stagePort(address)});
    RootLogCapture log;
    QVERIFY(find_peltier_stages().isEmpty());
    QCOMPARE(log.errors().size(), 1);
    QVERIFY(
        log.errors().first().startsWith(QStringLiteral("Error parsing response from %1.\n").arg(address)));
    QVERIFY2(log.errors().first().contains(says), qPrintable(log.errors().first()));
    // Holds in each row: the port is either not listed, refused or held, so no query may reach the
    // stage.
    QVERIFY(stage.commands().isEmpty());
}

// Virtual ports are kept apart from the port source: replacing the source does not remove them,
// and they are appended after its entries.
void TestDeviceSearch::virtualPortIsListedAfterTheSystemPorts() {
    ScriptedStage simulated(ScriptedStage::identity("HX-PS1", "5", "1.0"));
    presentPorts({{"/dev/ttyS0", std::nullopt, std::nullopt}});
    add_virtual_serial_port(stagePort(simulated.portName()));
    const QList<SerialPortEntry> listed = list_serial_ports();
    const HalvexDeviceMap devices = find_peltier_stages();
    // Removed before the first check, because a failing check leaves the function at once and the
    // port would stay registered for later tests.
    remove_virtual_serial_port(simulated.portName());

    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.last(), stagePort(simulated.portName()));
    QCOMPARE(devices.keys(), QStringList({simulated.portName()}));
    // With the virtual port gone, just the one entry from the port source is left.
    QCOMPARE(list_serial_ports().size(), 1);
}

// Repeats the search against the fuller simulator instead of fixed replies, with a development
// version among the firmware values and a faulty stage listed between two good ones.
void TestDeviceSearch::simulatedStagesAreFound() {
    auto options = [](const QString &product, qint64 serial, const QString &firmware) {
        StageSimulator::Options o;
        o.productCode = product;
        o.serialNumber = serial;
        o.firmware = firmware;
        return o;
    };
    StageSimulator first, second, badFirmware;
    QVERIFY(first.start(options("HX-PS-100", 21034, "2.3.1")));
    QVERIFY(second.start(options("HX-PS-200", 21035, "2.4.0.dev1")));
    QVERIFY(badFirmware.start(options("HX-PS-100", 21036, "2.3.1")));
    // Overrides a single reply after the start. The device and serial queries still succeed, so
    // the search fails at the last step, where "unknown" is no version.
    badFirmware.setScriptedReply("<firmware?>", "<firmware unknown>\r\n");
    presentPorts(
        {stagePort(second.portPath()), stagePort(badFirmware.portPath()), stagePort(first.portPath())});

    RootLogCapture log;
    const HalvexDeviceMap devices = find_peltier_stages();

    // The faulty stage is missing and the others keep the order of the listing, second before
    // first.
    QCOMPARE(devices.values(),
             QList<HalvexDeviceDetails>(
                 {HalvexDeviceDetails(second.portPath(), "HX-PS-200", 21035, Version("2.4.0.dev1")),
                  HalvexDeviceDetails(first.portPath(), "HX-PS-100", 21034, Version("2.3.1"))}));
    QCOMPARE(log.errors().size(), 1);
    QVERIFY(log.errors().first().startsWith(
        QStringLiteral("Error parsing response from %1.\n").arg(badFirmware.portPath())));
}

QTEST_GUILESS_MAIN(TestDeviceSearch)
#include "tst_device_search.moc"
