// Closing the real window with a recording that was not saved: the question and its three answers,
// with readings arriving while the question is open.
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "MainWindow.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "models/RecordingJournalFile.h"
#include "presenters/ControlPresenter.h"
#include "presenters/RecordingJournalPresenter.h"
#include "views/DialogRunner.h"
#include "views/TemperaturePlotView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers the recording's question the way a user does: the box is open, the program's event
// loop runs under it (readings keep arriving), and only then is the answer given. A file
// dialog gets `save_path`.
class NestedAnswerer {
  public:
    // The runner captures this object, so it can't be copied and has to stay alive while the
    // window may still open a dialog. The recording is borrowed and must outlive the question.
    NestedAnswerer(QString answer, QString save_path, Recording *recording)
        : m_answer(std::move(answer)), m_save_path(std::move(save_path)), m_recording(recording) {
        DialogRunner::setRunner([this](QDialog &dialog) { return run(dialog); });
    }
    ~NestedAnswerer() { DialogRunner::setRunner({}); }
    NestedAnswerer(const NestedAnswerer &) = delete;
    NestedAnswerer &operator=(const NestedAnswerer &) = delete;

    // Texts of the message boxes only. File dialogs are not listed, so the save case also ends
    // with exactly one entry.
    QStringList asked;
    // Readings that reached the plot while the question was open.
    std::size_t arrived_while_open = 0;

  private:
    // Stands in for the modal exec(): shows the box, queues the answer, then pumps events until
    // the box closes. The window gets the result only after this returns, so readings that arrive
    // meanwhile are counted before it acts on the answer.
    int run(QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            files->selectFile(m_save_path);
            return QDialog::Accepted;
        }
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        if (!box)
            return QDialog::Rejected;
        asked << box->text();
        const std::size_t before = m_recording->size();
        // open() returns at once, unlike exec(), which leaves this function in charge of the
        // waiting.
        dialog.open();
        // The 300 ms give readings time to arrive. With the box as context object, the timer is
        // dropped if the box is destroyed first.
        QTimer::singleShot(300, box, [this, box] {
            if (m_answer == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == m_answer)
                    button->click();
            }
        });
        // If the answer matches no button, the box stays open; the loop then gives up after 10 s
        // and returns the result as it stands.
        QDeadlineTimer deadline(10000);
        while (dialog.isVisible() && !deadline.hasExpired())
            QTest::qWait(10);
        // With 3 readings before and 5 now this gives 2. The subtraction is unsigned, so it relies
        // on the recording not shrinking while the question is open.
        arrived_while_open = m_recording->size() - before;
        return dialog.result();
    }

    QString m_answer;
    QString m_save_path;
    Recording *m_recording;
};

}  // namespace

class TestMainWindowRecordingClose : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("Halvex"));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
        // Must come before the first QSettings is created, since the path does not affect existing
        // objects.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath(QStringLiteral("config")));
        QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
        // Keeps real ports of the test machine out of the search; each case adds its simulated
        // stage as a virtual port.
        set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    }

    void cleanupTestCase() { set_serial_port_source({}); }

    // The answers are button texts, including the ampersand that marks the shortcut key. "Escape"
    // is no button: NestedAnswerer turns it into a key press.
    void answersTheQuestion_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("save") << "&Save";
        QTest::newRow("discard") << "&Discard";
        QTest::newRow("cancel") << "Cancel";
        QTest::newRow("escape is cancel") << "Escape";
    }
    void answersTheQuestion() {
        QFETCH(QString, answer);
        StageSimulator sim;
        StageSimulator::Options options;
        options.responseLatencyMs = 0.5;
        QVERIFY2(sim.start(options), qPrintable(sim.errorString()));
        add_virtual_serial_port({sim.portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()});
        // A failed check returns early from the method, so the port is removed by a guard. It is
        // declared after the simulator and therefore runs while sim still exists.
        const auto unlist = qScopeGuard([&sim] { remove_virtual_serial_port(sim.portPath()); });

        auto window = std::make_unique<MainWindow>();
        Recording *recording = window->control_presenter->recording();
        QTRY_VERIFY_WITH_TIMEOUT(recording->size() >= 3, 20000);
        QVERIFY(window->control_presenter->recording()->journal());
        const QString journal = window->control_presenter->recording()->journal()->path();
        const QString saveTo = m_dir.filePath(QStringLiteral("saved-%1.csv").arg(QTest::currentDataTag()));

        // The rows share m_dir, so journals of earlier rows may still lie here. The discard case
        // therefore compares names with this list instead of expecting an empty directory.
        const QStringList before =
            QDir(QFileInfo(journal).absolutePath()).entryList({QStringLiteral("*.qvjournal")}, QDir::Files);
        NestedAnswerer answerer(answer, saveTo, recording);
        const bool closed = window->close();
        QCOMPARE(answerer.asked.size(), 1);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^The recording \\(\\d+ readings\\) has not been saved\\.$"))
                .match(answerer.asked[0])
                .hasMatch(),
            qPrintable(answerer.asked[0]));
        // Shows that the event loop really ran under the question, without which the later checks
        // would not cover late readings.
        QVERIFY(answerer.arrived_while_open > 0);

        if (answer == QLatin1String("&Discard")) {
            QVERIFY(closed);
            QVERIFY(!QFile::exists(journal));
            // Readings the loop sent before it stopped start no new journal.
            QTest::qWait(200);
            window.reset();
            const QStringList after = QDir(QFileInfo(journal).absolutePath())
                                          .entryList({QStringLiteral("*.qvjournal")}, QDir::Files);
            for (const QString &name : after)
                QVERIFY2(before.contains(name), qPrintable(name));
        } else if (answer == QLatin1String("&Save")) {
            // The usual save runs; the window closes once it has saved the recording.
            QVERIFY(!closed);
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
            QVERIFY(QFile::exists(saveTo));
            // The window goes first, so that the journal is read as it was left and not while it
            // is still being written.
            window.reset();
            const RecordingJournalFile::Contents contents = RecordingJournalFile::read(journal, false);
            QVERIFY(contents.saved);
            QVERIFY(contents.closed_cleanly);
            QFile file(saveTo);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // At least 3 readings were in before the window was closed, so with the header there
            // are 4 lines or more.
            QVERIFY(file.readAll().count('\n') >= 4);  // the header and the readings
        } else {
            // Cancel and Escape share this branch and must leave the same state.
            QVERIFY(!closed);
            QVERIFY(window->isVisible());
            // The recording goes on, in the same journal.
            QVERIFY(window->control_presenter->recording()->journal());
            QCOMPARE(window->control_presenter->recording()->journal()->path(), journal);
            QVERIFY(window->control_presenter->recording()->unsavedReadings() > 0);
        }
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMainWindowRecordingClose)
#include "tst_MainWindowRecordingClose.moc"
