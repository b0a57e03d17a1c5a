/*
 * Exercises the temperature graph panel as a whole: toolbar button states, theme changes, size
 * limits, questions before clearing, file dialogs and image export. A fresh panel is built before
 * each test and destroyed after it, while the theme belongs to the application and is shared
 * between tests. Dialogs are answered by a function installed in DialogRunner, so no test waits
 * for a person. Readings are fed in with an artificial clock, which fixes their times whatever the
 * speed of the machine.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/DefaultIcons.h"
#include "IconFont/IconFont.h"
#include "PlotKit/ViewBox.h"
#include "models/SetpointProgramDocument.h"
#include "util/Defaults.h"
#include "views/DialogRunner.h"
#include "views/SetpointTableView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers every dialog with `answer` and records what was asked.
struct ScriptedDialogs {
    // Receives the dialog and returns its result code, as running the dialog would. It may also
    // click buttons or choose files first.
    std::function<int(QDialog &)> answer;
    QStringList asked;
    // Kept so that the destructor can put back whatever runner was in place before.
    DialogRunner::Runner previous;

    // The installed runner holds a pointer to this object, so the object must stay where it is
    // until its destructor has replaced the runner.
    explicit ScriptedDialogs(std::function<int(QDialog &)> a) : answer(std::move(a)) {
        previous = DialogRunner::setRunner([this](QDialog &dialog) {
            // The title is noted before the answer is given, so the list follows the order in
            // which dialogs were asked.
            asked << dialog.windowTitle();
            return answer(dialog);
        });
    }
    ~ScriptedDialogs() { DialogRunner::setRunner(previous); }
};

// Builds an answer for message boxes. The cast is to a reference, so any other kind of dialog
// throws std::bad_cast instead of being answered by mistake.
std::function<int(QDialog &)> pressButton(QMessageBox::StandardButton which) {
    return [which](QDialog &dialog) {
        auto &box = dynamic_cast<QMessageBox &>(dialog);
        // Escape is not a button that the box could hand out for clicking, so it is sent as a key
        // and the box decides which answer that means.
        if (which == QMessageBox::Escape) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else {
            box.button(which)->click();
        }
        // Click and key press both close the box, which leaves the chosen answer in result().
        return box.result();
    };
}

// Gives the icon name a button should have. The palette is read at each call, so the colour
// follows the theme applied at that moment.
QString glyph(const QString &name) {
    return IconFont::icon(name, QApplication::palette().color(QPalette::ButtonText)).name();
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance a channel
// of 200 matches 170 to 230, which lets slightly blended pixels of a thin line count too.
int countNear(const QImage &image, const QColor &colour, int tolerance = 30) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) <= tolerance &&
                std::abs(p.green() - colour.green()) <= tolerance &&
                std::abs(p.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

}  // namespace

class TestTemperatureGraphView : public QObject {
    Q_OBJECT

    std::unique_ptr<TemperatureGraphView> panel;

    // Feeds readings one second apart, rising by one degree: a count of 5 gives 20 to 24 at clock
    // times 1000 to 1004.
    void addReadings(int count, int status = 2) {
        double now = 1000.0;
        // The clock refers to a local variable, so it has to be replaced before this method
        // returns.
        panel->plot_view->recording()->setClock([&now] { return now; });
        panel->plot_view->updateCurveColour(status);
        for (int i = 0; i < count; ++i) {
            panel->updateTemperature(20.0 + i);
            now += 1.0;
        }
        // Removes the clock that refers to the local variable; a later reading would otherwise use
        // it after its end.
        panel->plot_view->recording()->setClock({});
    }

  private slots:
    // Runs once before all the tests, because expected glyph and curve colours depend on the
    // theme.
    void initTestCase() { apply_dark_theme(*qApp); }
    // Runs before each test function and each data row, so recordings, programs and button states
    // never carry over.
    void init() { panel = std::make_unique<TemperatureGraphView>(); }
    void cleanup() { panel.reset(); }

    void buttonsAtStart() {
        auto *plotBar = panel->plot_controls_view;
        auto *setpointBar = panel->setpoint_controls_view;
        QVERIFY(plotBar->plotting_button->isChecked());
        QVERIFY(plotBar->grid_button->isChecked());
        QVERIFY(!setpointBar->setpoint_button->isChecked());
        QVERIFY(!setpointBar->play_pause_button->isChecked());
        // Playing stays off until enableControls(true) is called, which the end of this test does.
        QVERIFY(!setpointBar->play_pause_button->isEnabled());
        QCOMPARE(plotBar->plotting_button->icon().name(), glyph(QStringLiteral("mdi6.eye")));
        QCOMPARE(
            plotBar->plotting_button->toolTip(),
            QStringLiteral("Pause plotting the temperature data. While paused, readings are not recorded."));
        QCOMPARE(
            plotBar->plotting_button->statusTip(),
            QStringLiteral("Pause plotting the temperature data. While paused, readings are not recorded."));
        // Covers whichever auto-sizing buttons the plot toolbar has, so a newly added one is
        // checked without changing the test.
        for (QWidget *button : plotBar->findChildren<AutoSizeControlButton *>())
            QCOMPARE(button->size(), QSize(43, 43));
        QCOMPARE(plotBar->orientation(), Qt::Vertical);
        QCOMPARE(panel->toolBarArea(plotBar), Qt::RightToolBarArea);
        QCOMPARE(panel->toolBarArea(setpointBar), Qt::RightToolBarArea);
        panel->enableControls(true);
        QVERIFY(setpointBar->play_pause_button->isEnabled());
        QVERIFY(setpointBar->setpoint_button->isEnabled());
        // Turning the controls off stops playing but not loading, so a program can still be loaded
        // then.
        panel->enableControls(false);
        QVERIFY(!setpointBar->play_pause_button->isEnabled());
        QVERIFY(setpointBar->load_setpoints_button->isEnabled());
    }

    void twoStateTipsFollowTheState() {
        auto *setpointBar = panel->setpoint_controls_view;
        panel->enableControls(true);
        // Set by code here and by mouse click further down: icon and tips must follow the state
        // whichever way it changes.
        setpointBar->play_pause_button->setChecked(true);
        QCOMPARE(setpointBar->play_pause_button->icon().name(), glyph(QStringLiteral("ph.stop-fill")));
        QCOMPARE(setpointBar->play_pause_button->toolTip(),
                 QStringLiteral("Stop playing the programmed temperature setpoints."));
        // The presenter unchecks it at the end of a program.
        setpointBar->play_pause_button->setChecked(false);
        QCOMPARE(setpointBar->play_pause_button->icon().name(), glyph(QStringLiteral("ph.play-fill")));
        QCOMPARE(setpointBar->play_pause_button->toolTip(),
                 QStringLiteral("Start playing the programmed temperature setpoints."));
        QTest::mouseClick(setpointBar->setpoint_button, Qt::LeftButton);
        QCOMPARE(setpointBar->setpoint_button->statusTip(),
                 QStringLiteral("Stop adding temperature setpoints to the graph."));
        // Plotting is on at the start, so one click pauses it and the tip changes to the offer to
        // resume.
        QTest::mouseClick(panel->plot_controls_view->plotting_button, Qt::LeftButton);
        QCOMPARE(panel->plot_controls_view->plotting_button->toolTip(),
                 QStringLiteral(
                     "Resume plotting the temperature data. Plotting paused: readings are not recorded."));
        QCOMPARE(panel->plot_controls_view->plotting_button->icon().name(),
                 glyph(QStringLiteral("mdi6.eye-off")));
    }

    void themeRecoloursEveryGlyph() {
        // Some buttons have one glyph per state. This one is checked and play is left unchecked,
        // which is why the list below expects the edit and play glyphs.
        panel->setpoint_controls_view->setpoint_button->setChecked(true);
        // The application palette changes first, since glyph() takes its colour from there; the
        // panel is then told to redraw its icons to match.
        apply_light_theme(*qApp);
        panel->updateTheme(QStringLiteral("light"));
        const auto *p = panel->plot_controls_view;
        const auto *s = panel->setpoint_controls_view;
        const std::vector<std::pair<const QToolButton *, QString>> expected{
            {p->plotting_button, "mdi6.eye"},
            {p->grid_button, "mdi6.grid"},
            {p->save_button, default_icons::SAVE_ICON},
            {p->clear_button, "mdi6.delete-forever"},
            {s->setpoint_button, "mdi6.vector-polyline-edit"},
            {s->clear_setpoints_button, "mdi6.vector-polyline-remove"},
            {s->save_setpoints_button, "mdi6.content-save-outline"},
            {s->load_setpoints_button, "mdi6.folder-open-outline"},
            {s->play_pause_button, "ph.play-fill"},
        };
        for (const auto &[button, name] : expected)
            QCOMPARE(button->icon().name(), glyph(name));
        QCOMPARE(panel->plot_view->theme(), QStringLiteral("light"));
        // The theme outlives this panel, so the dark one is put back for the tests that follow.
        apply_dark_theme(*qApp);
    }

    void minimumSizes() {
        // The panel needs 85 pixels more width than its plot, 505 against 420, and the same 85
        // remain when expanded: 645 against 560.
        QCOMPARE(panel->minimumSize(), QSize(505, 280));
        QCOMPARE(panel->plot_view->minimumSize(), QSize(420, 280));
        // Expanding raises the minimum width by 140 and leaves the height at 280.
        panel->setExpanded(true);
        QCOMPARE(panel->minimumSize(), QSize(645, 280));
        QCOMPARE(panel->plot_view->minimumSize(), QSize(560, 280));
        panel->show();
        // Asks for less than the minimum to show that the limit holds on a real window and is not
        // just a stored number.
        panel->resize(100, 100);
        QVERIFY(panel->width() >= 645 && panel->height() >= 280);
    }

    // Right-clicking a toolbar opens nothing (the window's menu would let the user hide it).
    void toolbarsHaveNoContextMenu() {
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        for (QToolBar *bar : {static_cast<QToolBar *>(panel->plot_controls_view),
                              static_cast<QToolBar *>(panel->setpoint_controls_view)}) {
            bool menuShown = false;
            // Started before the event is sent, because a menu may run its own event loop and
            // block sendEvent(). The timer would still fire inside that loop, note the menu and
            // close it.
            QTimer::singleShot(50, [&] {
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    menuShown = true;
                    popup->close();
                }
            });
            const QPoint at(bar->width() / 2, bar->height() - 3);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &event);
            // Must last longer than the 50 ms of the timer, so that it has fired before the flag
            // is read and before the variable it refers to is gone.
            QTest::qWait(100);
            QVERIFY(!menuShown);
        }
    }

    void clearPlotAsksOnlyWithData_data() {
        QTest::addColumn<int>("readings");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("cleared");
        // With nothing to clear the call succeeds without asking, and "cleared" is false because
        // the start time set by the test must survive.
        QTest::newRow("empty plot") << 0 << int(QMessageBox::Yes) << true << false;
        QTest::newRow("yes") << 5 << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << 5 << int(QMessageBox::No) << false << false;
        QTest::newRow("escape") << 5 << int(QMessageBox::Escape) << false << false;
    }
    void clearPlotAsksOnlyWithData() {
        QFETCH(int, readings);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(bool, cleared);
        // Status and start time are given values first, so that a plot left alone can be told from
        // one that was cleared.
        panel->plot_view->updateCurveColour(3);
        panel->plot_view->recording()->startProgramAt(123.0);
        if (readings)
            addReadings(readings);
        ScriptedDialogs dialogs(pressButton(QMessageBox::StandardButton(answer)));
        // The result says whether the caller may go on: true when the user agreed or nothing
        // needed asking, false for No and Escape.
        QCOMPARE(panel->clearPlot(), result);
        // With no readings the list must stay empty, so a question asked needlessly fails here
        // even if its answer does no harm.
        QCOMPARE(dialogs.asked, readings ? QStringList{"Clear Data"} : QStringList{});
        if (cleared) {
            QVERIFY(!panel->plot_view->hasData());
            QVERIFY(!panel->plot_view->recording_start_time());
        } else {
            QCOMPARE(panel->plot_view->recording()->size(), std::size_t(readings));
            QVERIFY(panel->plot_view->recording_start_time());
            // Refusing must keep the status as well as the data. It is 3 with no readings and 2
            // after addReadings(), so zero would mean it was reset.
            QVERIFY(panel->plot_view->recording()->status() != 0);
        }
    }

    void clearSetpointsAsksOnlyWithProgram() {
        int asked = 0;
        QMessageBox::StandardButton answer = QMessageBox::No;
        QStringList questions;
        bool noByDefault = true;
        // The function refers to the local variables, so changing "answer" between calls changes
        // how the next question is answered.
        ScriptedDialogs dialogs([&](QDialog &dialog) {
            ++asked;
            auto &box = dynamic_cast<QMessageBox &>(dialog);
            questions << box.text();
            // Stays true only if No was the default button in every question asked, so that
            // pressing Enter by habit does not delete the program.
            noByDefault = noByDefault &&
                          static_cast<QAbstractButton *>(box.defaultButton()) == box.button(QMessageBox::No);
            return pressButton(answer)(dialog);
        });
        // There are no setpoints yet, so no question is expected.
        panel->clearSetpoints();
        QCOMPARE(asked, 0);
        panel->plot_view->loadSetpoints({{1.0, 20.0}, {2.0, 30.0}});
        panel->clearSetpoints();
        QCOMPARE(asked, 1);
        // After the answer No, both points must still be there.
        QCOMPARE(panel->plot_view->getSetpoints().size(), std::size_t(2));
        answer = QMessageBox::Yes;
        panel->clearSetpoints();
        QCOMPARE(asked, 2);
        QVERIFY(panel->plot_view->getSetpoints().empty());
        QCOMPARE(questions, QStringList(2, QStringLiteral("Do you want to clear all setpoints?")));
        QVERIFY(noByDefault);
    }

    // The window's program belongs to its presenter, which may go before the panel: the plot and
    // the table then edit an empty program of the panel's own, not the freed one.
    void programGivenToThePanelMayGoFirst() {
        // Held by the test and not by the panel, which makes it possible to destroy it first.
        auto program = std::make_unique<SetpointProgramDocument>();
        QVERIFY(program->addPoint(1.0, 20.0).isEmpty());
        panel->setProgramDocument(program.get());
        QCOMPARE(panel->plot_view->programDocument(), program.get());
        QCOMPARE(panel->program_table_view->document(), program.get());
        QCOMPARE(panel->plot_view->getSetpoints().size(), std::size_t(1));
        // Destroys the document while the plot and the table are both still using it.
        program.reset();
        // The panel must now offer another document, and plot and table must both have moved to
        // it.
        SetpointProgramDocument *own = panel->programDocument();
        QVERIFY(own);
        QCOMPARE(panel->program_table_view->document(), own);
        QVERIFY(panel->plot_view->getSetpoints().empty());
        panel->plot_view->loadSetpoints({{1.0, 20.0}, {2.0, 30.0}});
        // Loading through the plot has to reach the panel's own document and be recorded there as
        // an edit that can be undone.
        QCOMPARE(own->size(), std::size_t(2));
        QVERIFY(own->canUndo());
    }

    // A name typed without an extension takes the chosen filter's before Qt's overwrite question,
    // so that question names the file that will really be written.
    void saveDialogAddsTheFiltersSuffix_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");
        // The number is the position in the dialog's filter list, so this table must follow any
        // change in the order of the filters.
        QTest::newRow("comma delimited") << 0 << "run.csv";
        QTest::newRow("tab delimited") << 1 << "run.txt";
        QTest::newRow("png") << 2 << "run.png";
        QTest::newRow("svg") << 3 << "run.svg";
    }
    void saveDialogAddsTheFiltersSuffix() {
        QFETCH(int, filter);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The file has to exist beforehand, otherwise Qt would have no reason to ask about
        // overwriting.
        QFile existing(dir.filePath(expected));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QString overwriteQuestion;
        ScriptedDialogs dialogs([&](QDialog &dialog) {
            auto &files = dynamic_cast<QFileDialog &>(dialog);
            const QStringList filters = files.nameFilters();
            // Another set of filters, or a dialog for opening, is turned down, and the path check
            // below then fails. The cast to int gives both returns the same type, which the lambda
            // needs.
            if (filters.size() != 4 || files.acceptMode() != QFileDialog::AcceptSave)
                return int(QDialog::Rejected);
            files.selectNameFilter(filters.at(filter));
            // Choosing a filter from code does not send this signal as a user's choice would, so
            // it is sent by hand for the code that sets the suffix.
            emit files.filterSelected(filters.at(filter));
            files.selectFile(QStringLiteral("run"));
            // Qt asks its own overwrite question from accept(); answer it and note its text.
            QTimer::singleShot(0, [&] {
                // Runs from inside the accept() call below, once the overwrite question has opened
                // its own event loop.
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    overwriteQuestion = box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            // accept() is protected in QFileDialog, so it is called by name. It does not return
            // until the overwrite question is answered, which is why the timer is set before it.
            QMetaObject::invokeMethod(&files, "accept");
            return files.result();
        });
        const QString path = panel->plot_controls_view->showSaveDataDialog(dir.path());
        QCOMPARE(dialogs.asked, QStringList{"Save Plot Data"});
        QCOMPARE(path, dir.filePath(expected));
        // Checks the name the user was shown, not just the returned path: "run" with the first
        // filter must appear as run.csv.
        QVERIFY2(overwriteQuestion.contains(expected), qPrintable(overwriteQuestion));
    }

    void cancelledDialogsGiveEmptyPaths() {
        // The answer comes back at once as rejected, and an empty path is how the three methods
        // report that to their callers.
        ScriptedDialogs dialogs([](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(panel->plot_controls_view->showSaveDataDialog(QDir::tempPath()).isEmpty());
        QVERIFY(panel->setpoint_controls_view->showSaveSetpointsDialog(QDir::tempPath()).isEmpty());
        QVERIFY(panel->setpoint_controls_view->showLoadSetpointsDialog(QDir::tempPath()).isEmpty());
        QCOMPARE(dialogs.asked,
                 (QStringList{"Save Plot Data", "Save Setpoint Program", "Load Setpoint Program"}));
    }

    void programDialogs() {
        QTemporaryDir dir;
        // An open dialog accepts only a file that exists, so one is made; its contents are not
        // read here.
        QFile program(dir.filePath(QStringLiteral("ramp.json")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("[]");
        program.close();
        ScriptedDialogs dialogs([&](QDialog &dialog) {
            auto &files = dynamic_cast<QFileDialog &>(dialog);
            // A dialog with other filters is rejected, which gives an empty path and fails the
            // comparison.
            if (files.nameFilters() != QStringList{"JSON (*.json)"})
                return int(QDialog::Rejected);
            // When saving, the name is given without an extension and must come back as new.json;
            // when loading, the full name is chosen.
            files.selectFile(files.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("new")
                                                                           : QStringLiteral("ramp.json"));
            QMetaObject::invokeMethod(&files, "accept");
            return files.result();
        });
        QCOMPARE(panel->setpoint_controls_view->showSaveSetpointsDialog(dir.path()),
                 dir.filePath("new.json"));
        QCOMPARE(panel->setpoint_controls_view->showLoadSetpointsDialog(dir.path()),
                 dir.filePath("ramp.json"));
    }

    void exportedImagesShowThePlot() {
        panel->resize(800, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        addReadings(50, 2);
        // A fixed range makes the picture predictable: 50 readings one second apart, from 20 to 69
        // degrees, fit within 50 by 80.
        panel->plot_view->plot->viewBox()->setRange(PlotKit::ViewRange{0.0, 50.0, 0.0, 80.0});
        // The readings were added with status 2, for which the curve is expected in the heating
        // colour.
        const QColor heating(Defaults::HEATING_COLOUR["dark"]);
        const QColor background = panel->plot_view->plot->backgroundBrush().color();
        QTemporaryDir dir;

        const QString png = dir.filePath(QStringLiteral("plot.png"));
        panel->exportPlotImage(png);
        const QImage image(png);
        QVERIFY(!image.isNull());
        // The PNG is measured in device pixels: a plot of 700 x 400 on a screen with ratio 2 must
        // give 1400 x 800.
        const QSize onScreen = panel->plot_view->plot->size() * panel->plot_view->plot->devicePixelRatioF();
        QCOMPARE(image.size(), onScreen);
        // Exact pixels vary with fonts and smoothing, so it is enough that over 100 pixels look
        // like the curve and over a third of the image is background.
        QVERIFY(countNear(image, heating) > 100);
        QVERIFY(countNear(image, background, 2) > image.width() * image.height() / 3);

        const QString svg = dir.filePath(QStringLiteral("plot.svg"));
        panel->exportPlotImage(svg);
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        // Unlike the PNG, the SVG uses the plot's logical size, whatever the pixel ratio of the
        // screen.
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), panel->plot_view->plot->size()));
        QImage rendered(panel->plot_view->plot->size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is cleared before drawing or leftover values
        // could be counted.
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        renderer.render(&painter);
        // Painting has to be finished before the pixels are read.
        painter.end();
        QVERIFY(countNear(rendered, heating) > 100);
        QVERIFY(countNear(rendered, background, 2) > rendered.width() * rendered.height() / 3);

        // The folder does not exist. The export must report this as an OSError, so that the caller
        // learns that no image was written.
        QVERIFY_THROWS_EXCEPTION(OSError, panel->exportPlotImage(dir.filePath("missing/plot.png")));
    }
};

// Creates the application that initTestCase() reaches through qApp, then runs the private slots.
QTEST_MAIN(TestTemperatureGraphView)
#include "tst_TemperatureGraphView.moc"
