#include <QtTest>

#include "PlotKit/SignalProxy.h"

using namespace PlotKit;

class tst_SignalProxy : public QObject {
    Q_OBJECT
  private slots:
    void burstIsLimitedAndEndsWithNewest() {
        SignalProxy proxy(60);
        QList<int> received;
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        connect(&proxy, &SignalProxy::delayed, this, [&](const QVariantList &args) {
            received << args.first().toInt();
            times << clock.elapsed();
        });
        // A thousand pushes spread over a little under a second.
        for (int i = 0; i < 1000; ++i) {
            proxy.push({i});
            if (i % 10 == 9) {
                QTest::qWait(9);
            }
        }
        QTest::qWait(100);
        QVERIFY2(received.size() <= 60, qPrintable(QString::number(received.size())));
        QVERIFY(received.size() >= 20);  // it does deliver regularly, not only at the end
        QCOMPARE(received.first(), 0);   // the first goes out at once
        QCOMPARE(received.last(), 999);  // the last is never lost
        for (int k = 1; k < times.size(); ++k)
            QVERIFY(times[k] - times[k - 1] >= 16);
        // Any one second holds at most 60 deliveries.
        for (int k = 0; k < times.size(); ++k) {
            int inWindow = 0;
            for (int j = k; j < times.size() && times[j] - times[k] <= 1000; ++j)
                ++inWindow;
            QVERIFY(inWindow <= 60);
        }
    }

    void singleNotificationIsImmediate() {
        SignalProxy proxy(60);
        QSignalSpy spy(&proxy, &SignalProxy::delayed);
        proxy.push({QPointF(1, 2)});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toList().first().toPointF(), QPointF(1, 2));
    }

    void blockedProxyDropsNotifications() {
        SignalProxy proxy(60);
        QSignalSpy spy(&proxy, &SignalProxy::delayed);
        proxy.setBlocked(true);
        proxy.push({1});
        QTest::qWait(40);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(tst_SignalProxy)
#include "tst_SignalProxy.moc"
