/*
 * Feeds a growing curve to a visible PlotWidget point by point, then compares the window's pixels
 * on screen with a fresh rendering of the same widget. The points go into one series shared by two
 * curve segments, and the event loop runs between batches so that repaints happen along the way.
 */
#include <QScreen>
#include <QtTest>
#include <cmath>

#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/PlotWidget.h"
#include "PlotKit/ViewBox.h"

using namespace PlotKit;

// Appending repaints only what changed; what is on screen must still equal a fresh full drawing.
class tst_LiveUpdates : public QObject {
    Q_OBJECT
  private slots:
    void partialRepaintsLeaveNothingStale_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("sparse") << 300;
        QTest::newRow("dense") << 5000;
    }

    void partialRepaintsLeaveNothingStale() {
        QFETCH(int, points);
        PlotWidget plot(nullptr, false);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        auto series = std::make_shared<SeriesData>();
        QList<PlotCurveItem *> segments;
        auto startSegment = [&](const QColor &colour) {
            if (!segments.isEmpty())
                segments.last()->seal();
            auto *curve = new PlotCurveItem();
            curve->setPen(QPen(colour, 3));
            // The new segment starts at the last point already stored so the two join without a
            // gap: with 300 points the green one starts at index 149.
            curve->setSeries(series, series->isEmpty() ? 0 : series->size() - 1);
            plot.addItem(curve);
            segments << curve;
        };
        startSegment(Qt::red);
        for (int i = 0; i < points; ++i) {
            if (i == points / 2)
                startSegment(Qt::green);
            segments.last()->appendData(i * 0.1, std::sin(i * 0.05) * (1 + i * 0.01));
            if (i % 7 == 0)
                QTest::qWait(1);
        }
        // Lets the last repaints reach the screen before it is read.
        QTest::qWait(100);
        const QImage onScreen =
            plot.screen()->grabWindow(plot.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // grab() renders the widget anew, while grabWindow() reads what is already shown; one
        // shared format makes the pixels comparable.
        const QImage fresh = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < fresh.height(); ++y) {
            for (int x = 0; x < fresh.width(); ++x)
                if (onScreen.pixel(x, y) != fresh.pixel(x, y)) {
                    if (differing < 5)
                        qDebug() << "differs at" << x << y;
                    ++differing;
                }
        }
        QCOMPARE(differing, 0);
    }
};

QTEST_MAIN(tst_LiveUpdates)
#include "tst_LiveUpdates.moc"
