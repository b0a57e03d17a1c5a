/*
 * Checks ViewBox inside a real scene: mapping between data and pixels, mouse and menu actions,
 * automatic ranges, linked axes, and who owns the items. Most tests start from a Fixture whose
 * geometry makes expected values easy to work out by hand, act on it through sceneDrag, sceneWheel
 * or direct calls, and read viewRange() afterwards. Following the data takes effect when
 * flushPendingUpdates() runs, so tests call it after changing items, whereas autoRange() fits at
 * once. Two further tests cover OrderedItemSet on its own and the pens that curves hand back.
 */
#include <QMenu>
#include <QtTest>

#include "PlotKit/GraphicsScene.h"
#include "PlotKit/InfiniteLine.h"
#include "PlotKit/OrderedItemSet.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/TargetItem.h"
#include "PlotKit/ViewBox.h"
#include "PlotKitSeries/SeriesData.h"
#include "PlotTestUtil.h"

using namespace PlotKit;

namespace {
// A 400 x 300 view box placed at (50, 20) in its scene, showing x 0..100 and y -10..10.
struct Fixture {
    GraphicsScene scene;
    // The scene owns the box once it has been added, so the fixture deletes nothing itself.
    ViewBox *box = new ViewBox(nullptr, false);
    Fixture() {
        scene.addItem(box);
        box->setGeometry(QRectF(50, 20, 400, 300));
        // This gives 4 pixels per x unit (400 / 100) and 15 per y unit (300 / 20), the factors
        // behind the pixel positions expected in the tests.
        box->setRange(ViewRange{0, 100, -10, 10});
    }
};

// The tolerance is absolute up to 1 and relative to b beyond that. For x = 34560000 the default
// allows about 0.035, while for values near zero it stays at 1e-9.
bool near(QPointF a, QPointF b, double tol = 1e-9) {
    return std::abs(a.x() - b.x()) <= tol * std::max(1.0, std::abs(b.x())) &&
           std::abs(a.y() - b.y()) <= tol * std::max(1.0, std::abs(b.y()));
}
}  // namespace

class tst_ViewBox : public QObject {
    Q_OBJECT
  private slots:
    void mapping_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QPointF>("data");
        QTest::addColumn<QPointF>("scene");
        // x: 50 + 25 * 4 = 150. y = 0 is the middle of the range, so it lies at 20 + 300 / 2 =
        // 170.
        QTest::newRow("initial") << "none" << QPointF(25, 0) << QPointF(150, 170);
        // Data y grows upwards and scene y downwards, so the largest y belongs to the top edge.
        QTest::newRow("initial corner") << "none" << QPointF(0, 10) << QPointF(50, 20);
        // Dragging 40 px right moves the view 10 units left.
        QTest::newRow("after pan") << "pan" << QPointF(25, 0) << QPointF(190, 170);
        // Zooming in by 2 about the centre (50, 0).
        QTest::newRow("after zoom") << "zoom" << QPointF(25, 0) << QPointF(50, 170);
        // Twice the width shows the same range over 800 px.
        QTest::newRow("after resize") << "resize" << QPointF(25, 0) << QPointF(250, 170);
        // With y growing downwards, 5 lies 15 units below the top edge at -10, which gives 20 + 15
        // * 15 = 245.
        QTest::newRow("inverted y") << "invert" << QPointF(25, 5) << QPointF(150, 245);
        // The view is one unit wide here, so half a unit is 200 pixels and 50 + 200 = 250.
        QTest::newRow("large x") << "large" << QPointF(86400.0 * 400 + 0.5, 0) << QPointF(250, 170);
    }

    void mapping() {
        QFETCH(QString, action);
        QFETCH(QPointF, data);
        QFETCH(QPointF, scene);
        Fixture f;
        if (action == "pan")
            sceneDrag(&f.scene, QPointF(200, 100), QPointF(240, 100));
        else if (action == "zoom")
            f.box->scaleBy(0.5, 0.5, QPointF(50, 0));
        else if (action == "resize")
            f.box->setGeometry(QRectF(50, 20, 800, 300));
        else if (action == "invert")
            f.box->invertY(true);
        else if (action == "large")
            // Day-long times at sub-second resolution stay exact in double precision.
            f.box->setXRange(86400.0 * 400, 86400.0 * 400 + 1.0);
        QVERIFY2(near(f.box->mapViewToScene(data), scene),
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(f.box->mapViewToScene(data).x())
                                .arg(f.box->mapViewToScene(data).y())));
        // The inverse mapping is checked with the same row, so an error in just one direction
        // cannot go unnoticed.
        QVERIFY(near(f.box->mapSceneToView(scene), data));
        QCOMPARE(f.box->sceneRectangle(), f.box->geometry());
    }

    void rangeAndResizeNotifications() {
        Fixture f;
        // The spies are created after the fixture has set its range, so that first change is not
        // counted.
        QSignalSpy range(f.box, &ViewBox::rangeChanged);
        QSignalSpy xRange(f.box, &ViewBox::xRangeChanged);
        QSignalSpy resized(f.box, &ViewBox::resized);
        f.box->setYRange(0, 1);
        QCOMPARE(range.count(), 1);
        // Changing y alone must not announce a change of x, or views that follow x would update
        // for nothing.
        QCOMPARE(xRange.count(), 0);
        f.box->setYRange(0, 1);  // no change, no notification
        QCOMPARE(range.count(), 1);
        f.box->resize(200, 100);
        QCOMPARE(resized.count(), 1);
    }

    void wheelZoomsAboutPointer() {
        Fixture f;
        const QPointF pointer(150, 170);  // data (25, 0)
        sceneWheel(&f.scene, pointer, 120);
        const ViewRange r = f.box->viewRange();
        QVERIFY(r.width() < 100);
        // The data point under the pointer has to stay there. Zooming about the centre at x = 50
        // would shift it, because the pointer is at x = 25.
        QVERIFY(near(f.box->mapSceneToView(pointer), QPointF(25, 0), 1e-9));
    }

    void rightDragZooms() {
        Fixture f;
        // Moves 50 pixels right and 50 up, which must narrow both axes.
        sceneDrag(&f.scene, QPointF(250, 170), QPointF(300, 120), Qt::RightButton);
        QVERIFY(f.box->viewRange().width() < 100);
        QVERIFY(f.box->viewRange().height() < 20);
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::XAxis));
    }

    void rectangleModeZoomsToTheDrawnBox() {
        Fixture f;
        f.box->setMouseMode(ViewBox::RectMode);
        // Local pixels (100, 75) to (200, 225): x 25 to 50, y 5 down to -5.
        sceneDrag(&f.scene, QPointF(150, 95), QPointF(250, 245));
        const ViewRange r = f.box->viewRange();
        // Taking off the box's position, the left edge is (150 - 50) / 4 = 25 and the lower edge
        // is 10 - (245 - 20) / 15 = -5. qFuzzyCompare is relative and unsuitable for comparing
        // with zero, but none of the four expected edges is zero.
        QVERIFY(qFuzzyCompare(r.xMin, 25.0) && qFuzzyCompare(r.xMax, 50.0));
        QVERIFY(qFuzzyCompare(r.yMin, -5.0) && qFuzzyCompare(r.yMax, 5.0));
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::XAxis));
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::YAxis));
    }

    void menuActsOnTheBox() {
        Fixture f;
        f.box->addItem(new PlotCurveItem({10, 20}, {-1, 1}));
        const QList<QAction *> actions = f.box->menu()->findChildren<QAction *>();
        // Finds a menu entry by its visible text and gives null when there is none.
        auto action = [&actions](const QString &text) {
            const auto it = std::find_if(actions.begin(), actions.end(),
                                         [&text](const QAction *a) { return a->text() == text; });
            return it == actions.end() ? nullptr : *it;
        };
        // Has to come before the entries are used: a missing one ends the test here, where the
        // later calls would follow a null pointer.
        for (const char *text : {"View All", "Auto-range X", "Auto-range Y", "Pan", "Zoom to rectangle"})
            QVERIFY2(action(text), text);

        action("View All")->trigger();
        ViewRange r = f.box->viewRange();
        // The view must contain the curve's x from 10 to 20 with some margin, yet stay narrower
        // than twice the data.
        QVERIFY(r.xMin <= 10 && r.xMax >= 20 && r.width() < 20);
        QVERIFY(r.yMin <= -1 && r.yMax >= 1 && r.height() < 4);

        action("Auto-range Y")->setChecked(true);
        // Each entry must act on its own axis only, so the other axis is checked after each
        // change.
        QVERIFY(f.box->isAutoRangeEnabled(ViewBox::YAxis));
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::XAxis));
        action("Auto-range X")->setChecked(true);
        action("Auto-range Y")->setChecked(false);
        QVERIFY(f.box->isAutoRangeEnabled(ViewBox::XAxis));
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::YAxis));

        action("Zoom to rectangle")->trigger();
        QCOMPARE(f.box->mouseMode(), ViewBox::RectMode);
        action("Pan")->trigger();
        QCOMPARE(f.box->mouseMode(), ViewBox::PanMode);
        // A mode set from code shows in the menu.
        f.box->setMouseMode(ViewBox::RectMode);
        // The two modes exclude each other, so setting one from code must also clear the mark on
        // the other.
        QVERIFY(action("Zoom to rectangle")->isChecked());
        QVERIFY(!action("Pan")->isChecked());
    }

    void autoRangeStaysOnUntilUserPans_data() {
        QTest::addColumn<bool>("mouseX");
        QTest::addColumn<bool>("mouseY");
        QTest::newRow("both axes pan") << true << true;
        // With x disabled for the mouse, the same drag may move y only, and x must go on following
        // the data.
        QTest::newRow("only y pans") << false << true;
    }

    void autoRangeStaysOnUntilUserPans() {
        QFETCH(bool, mouseX);
        QFETCH(bool, mouseY);
        Fixture f;
        f.box->enableAutoRange();
        auto *curve = new PlotCurveItem({0, 10}, {0, 5});
        f.box->addItem(curve);
        // Applies the pending fit; before this call the range may still be the fixture's.
        f.box->flushPendingUpdates();
        ViewRange r = f.box->viewRange();
        QVERIFY(r.xMin <= 0 && r.xMax >= 10 && r.yMin <= 0 && r.yMax >= 5);
        QVERIFY(r.xMax < 12 && r.yMax < 6);  // fitted, not loose

        curve->appendData(20, 8);
        f.box->flushPendingUpdates();
        r = f.box->viewRange();
        QVERIFY(r.xMax >= 20 && r.yMax >= 8);

        f.box->setMouseEnabled(mouseX, mouseY);
        // Moves 40 pixels along both axes, so which axis leaves auto-range depends only on
        // setMouseEnabled.
        sceneDrag(&f.scene, QPointF(200, 100), QPointF(240, 140));
        QCOMPARE(f.box->isAutoRangeEnabled(ViewBox::XAxis), !mouseX);
        QCOMPARE(f.box->isAutoRangeEnabled(ViewBox::YAxis), !mouseY);
        const ViewRange panned = f.box->viewRange();
        // Lies far outside the current view on both axes, so an axis that still follows the data
        // has to widen visibly.
        curve->appendData(100, 50);
        f.box->flushPendingUpdates();
        r = f.box->viewRange();
        QCOMPARE(r.yMin, panned.yMin);  // y was panned: it stays
        if (mouseX)
            QCOMPARE(r.xMax, panned.xMax);
        else
            QVERIFY(r.xMax >= 100);
    }

    void autoRangeHoldsStillWhileDataGrowsWithinHeadroom() {
        Fixture f;
        f.box->enableAutoRange();
        auto *curve = new PlotCurveItem({0, 1000}, {0, 1});
        f.box->addItem(curve);
        f.box->flushPendingUpdates();
        // The fit leaves some room beyond 1000, so the point at 1001 still falls inside. If the
        // range changed with each new point, the whole plot would have to be redrawn each time.
        const ViewRange first = f.box->viewRange();
        curve->appendData(1001, 0.5);
        f.box->flushPendingUpdates();
        QCOMPARE(f.box->viewRange(), first);
    }

    void itemsOutsideAutoRange() {
        Fixture f;
        f.box->enableAutoRange();
        f.box->addItem(new PlotCurveItem({0, 10}, {0, 5}));
        f.box->addItem(new InfiniteLine(1000.0, 0.0), true);  // ignored
        // Placed a million units away on both axes, so counting its position by mistake would
        // break the limits checked below.
        auto *target = new TargetItem(QPointF(1e6, -1e6), 12);
        f.box->addItem(target);  // fixed pixel size: reports no bounds
        QVERIFY(!target->dataBounds());
        f.box->flushPendingUpdates();
        ViewRange r = f.box->viewRange();
        // The ignored line at 1000 would push yMax past 6, and the target would push xMax and yMin
        // past their limits.
        QVERIFY(r.yMax < 6 && r.xMax < 12 && r.yMin > -1);
        QVERIFY(target->sceneRectangle().width() == 12);

        // A counted horizontal line widens y only.
        f.box->addItem(new InfiniteLine(-40.0, 0.0));
        f.box->flushPendingUpdates();
        r = f.box->viewRange();
        QVERIFY(r.yMin <= -40);
        // A horizontal line has no extent of its own in x, so it must leave the x range as it was.
        QVERIFY(r.xMax < 12);
    }

    void fitOnceWithPadding() {
        Fixture f;
        f.box->addItem(new PlotCurveItem({10, 20}, {-1, 1}));
        f.box->autoRange(0.0);
        QCOMPARE(f.box->viewRange(), (ViewRange{10, 20, -1, 1}));
        // The padding is a fraction of the data's span, added on each side. x spans 10, so 1 is
        // added to give 9 to 21; y spans 2, so 0.2 is added to give -1.2 to 1.2.
        f.box->autoRange(0.1);
        const ViewRange r = f.box->viewRange();
        QVERIFY(qFuzzyCompare(r.xMin, 9.0) && qFuzzyCompare(r.xMax, 21.0));
        QVERIFY(qFuzzyCompare(r.yMin, -1.2) && qFuzzyCompare(r.yMax, 1.2));
        // A single fit must not switch on continuous following.
        QVERIFY(!f.box->isAutoRangeEnabled(ViewBox::XAxis));
    }

    void aspectLockKeepsUnitsSquare() {
        Fixture f;
        f.box->setAspectLocked(true, 1.0);
        // Before locking, one pixel covers 0.25 units in x but only about 0.067 in y, so the lock
        // has to change the range at once.
        QVERIFY(qFuzzyCompare(f.box->viewPixelSize().x(), f.box->viewPixelSize().y()));
        // The new shape has very different proportions, so keeping the old range would break the
        // lock.
        f.box->setGeometry(QRectF(50, 20, 500, 120));
        QVERIFY(qFuzzyCompare(f.box->viewPixelSize().x(), f.box->viewPixelSize().y()));
    }

    void xLinkFollowsBothWays() {
        Fixture f;
        auto *other = new ViewBox(nullptr, false);
        f.scene.addItem(other);
        other->setGeometry(QRectF(50, 20, 400, 300));
        other->setYRange(100, 200);
        other->setXLink(f.box);
        // Linking copies the x range straight away, without waiting for the next change.
        QCOMPARE(other->viewRange().xMin, 0.0);
        f.box->setXRange(5, 6);
        QCOMPARE(other->viewRange().xMax, 6.0);
        // A change on the linked box has to travel back as well, and the two must settle without
        // notifying each other endlessly.
        other->setXRange(-3, 3);
        QCOMPARE(f.box->viewRange().xMin, -3.0);
        QCOMPARE(other->viewRange().yMin, 100.0);  // y stays its own
    }

    void removedItemNoLongerCounts() {
        Fixture f;
        f.box->enableAutoRange();
        auto *curve = new PlotCurveItem({0, 10}, {0, 500});
        f.box->addItem(new PlotCurveItem({0, 10}, {0, 5}));
        f.box->addItem(curve);
        f.box->removeItem(curve);
        // After removeItem the curve belongs to the caller, so it is deleted here.
        delete curve;
        f.box->autoRange(0.0);
        // The removed curve reached 500; only the remaining one, which ends at 5, may count.
        QCOMPARE(f.box->viewRange().yMax, 5.0);
    }

    // Clearing one recording takes all its segments and nothing else, and keeps the others' order.
    void deletingARecordingsCurvesLeavesTheRest() {
        Fixture f;
        auto recording = std::make_shared<SeriesData>();
        auto other = std::make_shared<SeriesData>();
        for (int i = 0; i < 100; ++i) {
            // These values start at 1000 while the other series stays between 0 and 6, so a single
            // leftover segment would show in the fitted range.
            recording->append(i, 1000 + i);
            other->append(i, i % 7);
        }
        auto *line = new InfiniteLine(3.0, 0.0);
        f.box->addItem(line);
        std::vector<QGraphicsItem *> kept = {line};
        int destroyed = 0;
        for (int k = 0; k < 10; ++k) {
            auto *mine = new PlotCurveItem();
            // Neighbouring segments share a point, 0 to 11 and then 10 to 21, so that the drawn
            // line has no gap between them.
            mine->setSeries(recording, std::size_t(k) * 10, std::size_t(k) * 10 + 11);
            // Counting destroyed signals proves that the curves are deleted and not merely taken
            // out of the box.
            connect(mine, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
            f.box->addItem(mine);
            auto *theirs = new PlotCurveItem();
            theirs->setSeries(other, std::size_t(k) * 10, std::size_t(k) * 10 + 11);
            f.box->addItem(theirs);
            kept.push_back(theirs);
        }
        QCOMPARE(f.box->deleteCurvesOf(recording.get()), std::size_t(10));
        QCOMPARE(destroyed, 10);
        QCOMPARE(f.box->addedItems(), kept);
        f.box->autoRange(0.0);
        QCOMPARE(f.box->viewRange().yMax, 6.0);
        // A second call finds nothing left to delete and must report zero.
        QCOMPARE(f.box->deleteCurvesOf(recording.get()), std::size_t(0));
    }

    // Removal hands items back unharmed; the box owns, and deletes, only what it still holds.
    void removedItemsBelongToTheCaller() {
        auto scene = std::make_unique<GraphicsScene>();
        auto *box = new ViewBox(nullptr, false);
        scene->addItem(box);
        std::vector<QGraphicsItem *> taken;
        bool heldCurveDeleted = false;
        for (int k = 0; k < 200; ++k) {
            auto *curve = new PlotCurveItem({0, 1}, {0, double(k)});
            box->addItem(curve);
            // Odd curves are taken out, which makes 100 of them, and even ones stay. Curve 100 is
            // one of those that stay, so its deletion is the one to watch.
            if (k % 2)
                taken.push_back(curve);
            else if (k == 100)
                connect(curve, &QObject::destroyed, this, [&heldCurveDeleted] { heldCurveDeleted = true; });
        }
        auto *target = new TargetItem(QPointF(1, 1), 10);
        box->addItem(target);
        taken.push_back(target);
        box->removeItems(taken);
        QCOMPARE(box->itemCount(), std::size_t(100));
        for (QGraphicsItem *item : taken) {
            QVERIFY(!box->containsItem(item));
            // A removed item must forget its box. A pointer left behind would dangle once the box
            // is deleted below.
            QVERIFY(!dynamic_cast<ViewItem *>(item)->viewBox());
            QVERIFY(!item->scene());
        }
        // Re-adding keeps the order of addition, after what stayed.
        box->addItem(taken.front());
        // The item is now held by the box again, and so owned by it, which matters for the
        // deletions that follow.
        QCOMPARE(box->addedItems().back(), taken.front());
        // Deletes the held curves and the item that was added back, while the remaining removed
        // items must survive.
        delete box;
        QVERIFY(heldCurveDeleted);
        // The box has just deleted this item, so it must leave the list before the loop, or it
        // would be deleted twice.
        taken.erase(taken.begin());
        for (QGraphicsItem *item : taken)
            delete item;  // still alive, and no longer tied to the deleted box
    }

    // Bulk removal rebuilds the set's index; what stays must still be found, removed and added after.
    void orderedSetErasesManyInOneSweep_data() {
        QTest::addColumn<QList<int>>("erase");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("all, in order") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{};
        QTest::newRow("some, in order") << QList<int>{1, 2, 5} << QList<int>{0, 3, 4};
        // The erase list need not follow the order of insertion; the result must be the same as if
        // it did.
        QTest::newRow("out of order") << QList<int>{4, 1, 5, 0} << QList<int>{2, 3};
        // 7 and 8 are never inserted and 2 appears twice. Neither may disturb the members that
        // stay.
        QTest::newRow("with strangers and repeats") << QList<int>{7, 2, 2, 8, 3} << QList<int>{0, 1, 4, 5};
        QTest::newRow("none") << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5};
    }
    void orderedSetErasesManyInOneSweep() {
        QFETCH(QList<int>, erase);
        QFETCH(QList<int>, left);
        // The set holds addresses, so an item is identified by its place in this array. Indices 0
        // to 5 become members and 6 to 8 remain strangers.
        int values[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        OrderedItemSet<int> set;
        for (int i = 0; i < 6; ++i)
            set.insert(&values[i]);
        set.erase(&values[6]);  // not a member: no effect
        std::vector<int *> doomed;
        for (int v : erase)
            doomed.push_back(&values[v]);
        set.eraseInOrder(doomed);

        std::vector<int *> expected;
        for (int v : left)
            expected.push_back(&values[v]);
        QCOMPARE(set.toVector(), expected);
        QCOMPARE(set.size(), expected.size());
        for (int v : erase)
            QVERIFY(!set.contains(&values[v]));
        for (int *kept : expected)
            QVERIFY(set.contains(kept));
        // The index still points at the right slots: removing the first survivor and adding one
        // keeps the order of the rest.
        if (!expected.empty()) {
            // A stale index would remove the wrong slot or find nothing, although the plain
            // listing above was still correct.
            QVERIFY(set.erase(expected.front()));
            expected.erase(expected.begin());
        }
        // Inserts something the set does not hold at this point: the first entry of the erase
        // list, or 8 when that list is empty. For the row that leaves 0, 3, 4, taking out 0 and
        // adding 1 must give 3, 4, 1.
        QVERIFY(set.insert(&values[erase.isEmpty() ? 8 : erase.front()]));
        expected.push_back(&values[erase.isEmpty() ? 8 : erase.front()]);
        QCOMPARE(set.toVector(), expected);
    }

    // Curves share equal pens to stay light; each must still draw with exactly the pen it was given.
    void curvesKeepTheirOwnPens() {
        Fixture f;
        std::vector<std::pair<PlotCurveItem *, QPen>> curves;
        for (int k = 0; k < 24; ++k) {
            // More distinct pens than are shared at a time, some equal to an earlier one, and pens that
            // differ only in their dash offset.
            QPen pen(QColor::fromHsv((k % 12) * 30, 200, 200), 1 + k % 3,
                     k % 4 == 3 ? Qt::DashLine : Qt::SolidLine);
            // Pens 3 and 15 have the same hue, width and dash style, so only this offset tells
            // them apart. Solid pens 0 and 12 are fully equal.
            if (k % 4 == 3)
                pen.setDashOffset(k);
            auto *curve = new PlotCurveItem({0, 1}, {0, 1});
            curve->setPen(pen);
            f.box->addItem(curve);
            curves.emplace_back(curve, pen);
        }
        // The check waits until the last pen has been set, so a shared pen that was wrongly
        // replaced or altered by a later curve is caught.
        for (const auto &[curve, pen] : curves) {
            QCOMPARE(curve->pen(), pen);
            QCOMPARE(curve->pen().dashOffset(), pen.dashOffset());
            QCOMPARE(curve->pen().capStyle(), pen.capStyle());
            QCOMPARE(curve->strokePen().color(), pen.color());
            QCOMPARE(curve->strokePen().widthF(), pen.widthF());
            QCOMPARE(curve->strokePen().dashOffset(), pen.dashOffset());
            // Strokes are drawn with round caps and joins, while pen() must still report the cap
            // style it was given.
            QCOMPARE(curve->strokePen().capStyle(), Qt::RoundCap);
            QCOMPARE(curve->strokePen().joinStyle(), Qt::RoundJoin);
        }
    }
};

QTEST_MAIN(tst_ViewBox)
#include "tst_ViewBox.moc"
