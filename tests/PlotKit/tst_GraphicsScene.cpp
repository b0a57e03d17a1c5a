/*
 * Checks which mouse input a GraphicsScene announces through mouseClicked and mouseMoved. Each
 * case builds a fresh Fixture, sends synthetic mouse events to its scene and compares what the
 * listeners recorded. A click that no item takes must be announced, one taken by an item must not,
 * and a drag must not count as a click.
 */
#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QtTest>

#include "PlotKit/GraphicsScene.h"
#include "PlotKit/TargetItem.h"
#include "PlotKit/ViewBox.h"
#include "PlotTestUtil.h"

using namespace PlotKit;

class tst_GraphicsScene : public QObject {
    Q_OBJECT
  private:
    // One data unit is one scene unit here, but data y runs upwards: data y 200 lands at scene y
    // 300 - 200 = 100. The connected lambda holds this, so a Fixture must stay where it was built.
    struct Fixture {
        GraphicsScene scene;
        ViewBox *box = new ViewBox(nullptr, false);
        QList<std::tuple<Qt::MouseButton, QPointF, bool>> clicks;
        Fixture() {
            scene.addItem(box);
            box->setGeometry(QRectF(0, 0, 400, 300));
            box->setRange(ViewRange{0, 400, 0, 300});
            QObject::connect(&scene, &GraphicsScene::mouseClicked, &scene, [this](MouseClickEvent *e) {
                // The values are copied while the signal runs; the accepted flag is its state at
                // that moment, before later listeners have acted.
                clicks << std::make_tuple(e->button(), e->scenePos(), e->isAccepted());
            });
        }
    };

  private slots:
    void clickOnViewReachesListeners_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }
    void clickOnViewReachesListeners() {
        QFETCH(int, button);
        Fixture f;
        sceneClick(&f.scene, QPointF(120, 80), Qt::MouseButton(button));
        QCOMPARE(f.clicks.size(), 1);
        QCOMPARE(std::get<0>(f.clicks[0]), Qt::MouseButton(button));
        QCOMPARE(std::get<1>(f.clicks[0]), QPointF(120, 80));
        QCOMPARE(std::get<2>(f.clicks[0]), false);
    }

    void clickTakenByItemDoesNotReachListeners() {
        Fixture f;
        auto *target = new TargetItem(QPointF(100, 200), 12);  // data (100, 200) = scene (100, 100)
        f.box->addItem(target);
        sceneClick(&f.scene, QPointF(100, 100));
        QCOMPARE(f.clicks.size(), 0);

        auto *button = new QPushButton(QStringLiteral("x"));
        QGraphicsProxyWidget *proxy = f.scene.addWidget(button);
        // Covers x 300 to 340 and y 20 to 46, so the click at (310, 30) falls on the button.
        proxy->setGeometry(QRectF(300, 20, 40, 26));
        QSignalSpy pressed(button, &QPushButton::clicked);
        sceneClick(&f.scene, QPointF(310, 30));
        QCOMPARE(f.clicks.size(), 0);

        // A fixed (not movable) marker takes nothing.
        target->setMovable(false);
        sceneClick(&f.scene, QPointF(100, 100));
        QCOMPARE(f.clicks.size(), 1);

        // Items go out of the scene again.
        f.scene.removeItem(proxy);
        // removeItem hands ownership back to the caller, so the proxy has to be deleted here; the
        // button it embeds goes with it.
        delete proxy;
        sceneClick(&f.scene, QPointF(310, 30));
        QCOMPARE(f.clicks.size(), 2);
    }

    void dragIsNotAClick() {
        Fixture f;
        sceneDrag(&f.scene, QPointF(100, 100), QPointF(180, 140));
        QCOMPARE(f.clicks.size(), 0);
    }

    void laterListenersSeeAcceptance() {
        Fixture f;
        QList<bool> seen;
        // Directly connected slots run in the order of connection, so this one accepts the event
        // before the next one reads it.
        QObject::connect(&f.scene, &GraphicsScene::mouseClicked, &f.scene,
                         [](MouseClickEvent *e) { e->accept(); });
        QObject::connect(&f.scene, &GraphicsScene::mouseClicked, &f.scene,
                         [&seen](MouseClickEvent *e) { seen << e->isAccepted(); });
        sceneClick(&f.scene, QPointF(50, 50));
        QCOMPARE(seen, QList<bool>{true});
    }

    void movesAreReported() {
        Fixture f;
        QSignalSpy moved(&f.scene, &GraphicsScene::mouseMoved);
        // The fractions show that the position is not rounded to whole pixels.
        sendSceneMouse(&f.scene, QEvent::GraphicsSceneMouseMove, QPointF(12.5, 30.25), Qt::NoButton,
                       Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().first().toPointF(), QPointF(12.5, 30.25));
    }
};

QTEST_MAIN(tst_GraphicsScene)
#include "tst_GraphicsScene.moc"
