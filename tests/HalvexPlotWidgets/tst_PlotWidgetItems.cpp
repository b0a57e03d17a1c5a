/*
 * Checks how single plot items, a region box, a legend and an image view box set themselves up:
 * pens, brushes, geometry, label text and view range. Each test builds its object, perhaps drives
 * it through a few calls, and reads the result back through getters; no window is shown. Tests
 * with a matching _data slot run once per row, fetching the columns by name. Expected colours go
 * through rgbColour, and the first test ties that function to fixed numbers, so a changed library
 * colour shows up there and not as a mismatch in the others. The tests share no fields, so each
 * can run alone.
 */
#include <QGraphicsScene>
#include <QtTest>

#include "HalvexPlotWidgets/AngleScatter.h"
#include "HalvexPlotWidgets/ColouredPlotCurve.h"
#include "HalvexPlotWidgets/CustomisableLegend.h"
#include "HalvexPlotWidgets/ImageViewBox.h"
#include "HalvexPlotWidgets/PlotColours.h"
#include "HalvexPlotWidgets/PointHighlight.h"
#include "HalvexPlotWidgets/ROIBox.h"
#include "PlotKit/LabelItem.h"
#include "PlotKit/LegendSample.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ScatterPlotItem.h"

// Qt Test finds the tests through the private slots: a slot named like another plus "_data" is not
// a test itself but fills the rows for it. Renaming one of a pair means renaming the other, or the
// QFETCH calls find no data.
class tst_PlotWidgetItems : public QObject {
    Q_OBJECT
  private slots:
    void libraryColours() {
        QCOMPARE(rgbColour(BLUE_RGB), QColor(57, 73, 156));
        QCOMPARE(rgbColour(RED_RGB), QColor(172, 27, 44));
        QCOMPARE(rgbColour(GREEN_RGB), QColor(0, 150, 67));
        QCOMPARE(rgbColour(ORANGE_RGB), QColor(228, 142, 62));
    }

    // The box takes half the given size and starts at a quarter of it, which centres it in an area
    // of that size: 200 x 100 gives size (100, 50) at (50, 25).
    void roiBoxPlacement_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("expectedPos");
        QTest::addColumn<QSizeF>("expectedSize");
        QTest::newRow("200 x 100 at origin")
            << QPointF(0, 0) << QSizeF(200, 100) << QPointF(50, 25) << QSizeF(100, 50);
        // The position handed in has no influence on the result: (-7, 33) ends at the same place
        // as (0, 0).
        QTest::newRow("position is replaced")
            << QPointF(-7, 33) << QSizeF(200, 100) << QPointF(50, 25) << QSizeF(100, 50);
        // Construction does not snap to whole units although snapping is on: 30 / 4 = 7.5 and 10 /
        // 4 = 2.5 are kept as they are.
        QTest::newRow("odd size") << QPointF(1, 1) << QSizeF(30, 10) << QPointF(7.5, 2.5) << QSizeF(15, 5);
    }
    void roiBoxPlacement() {
        QFETCH(QPointF, pos);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, expectedPos);
        QFETCH(QSizeF, expectedSize);
        ROIBox roi(pos, size);
        QCOMPARE(roi.position(), expectedPos);
        QCOMPARE(roi.size(), expectedSize);
        QCOMPARE(roi.zValue(), 10.0);
        QCOMPARE(roi.pen().color(), rgbColour(RED_RGB));
        QVERIFY(roi.translateSnap() && roi.scaleSnap());
        QCOMPARE(roi.snapSize(), 1.0);
    }

    // Handles are addressed by index, so this test also fixes their order as far as it uses it: 3
    // is the (1, 1) corner and 6 the middle of the left edge. Positions are fractions of the box,
    // from 0 to 1 on both axes.
    void roiBoxHandlesScaleAboutOppositePoint() {
        ROIBox roi(QPointF(), QSizeF(200, 100));  // at (50, 25), size (100, 50)
        QCOMPARE(int(roi.handles().size()), 8);
        for (const auto &h : roi.handles()) {
            // Every handle scales about the opposite corner or the middle of the opposite edge.
            QCOMPARE(h.centre, QPointF(1, 1) - h.position);
        }
        // Drag the (1, 1) corner: (50, 25) stays put, the size snaps to whole units.
        roi.moveHandle(3, QPointF(170.4, 95.6));
        // The raw size is 170.4 - 50 = 120.4 by 95.6 - 25 = 70.6, which rounds to 120 x 71. It is
        // the size that snaps, measured from the fixed corner.
        QCOMPARE(roi.position(), QPointF(50, 25));
        QCOMPARE(roi.size(), QSizeF(120, 71));
        // Drag the (0, 0.5) edge handle: only the width changes, about the right edge at x 170.
        roi.moveHandle(6, QPointF(100.2, 0));
        // From the right edge at 170 the raw width is 170 - 100.2 = 69.8, rounded to 70, so x
        // becomes 170 - 70 = 100. The pointer's y of 0 is ignored: an edge handle leaves height
        // and y alone.
        QCOMPARE(roi.size(), QSizeF(70, 71));
        QCOMPARE(roi.position(), QPointF(100, 25));
    }

    // Growing and shrinking change the height in steps of 0.5 here and keep the width at 2. The
    // heights run 1, 1.5, 1, 0.5, and the next step is turned down because the height must stay
    // above zero.
    void roiBoxGrowAndShrink() {
        ROIBox roi(QPointF(), QSizeF(4, 2));  // size (2, 1)
        roi.grow();
        QCOMPARE(roi.size(), QSizeF(2, 1.5));
        roi.shrink();
        roi.shrink();
        QCOMPARE(roi.size(), QSizeF(2, 0.5));
        roi.shrink();  // would reach zero: refused
        QCOMPARE(roi.size(), QSizeF(2, 0.5));
        // Resetting applies the same quarter and half rule as construction, whatever the box had
        // become: 40 x 20 gives (10, 5) and (20, 10).
        roi.resetROI(40, 20);
        QCOMPARE(roi.position(), QPointF(10, 5));
        QCOMPARE(roi.size(), QSizeF(20, 10));
    }

    // A colour can be given by its first letter or its full name. Text that matches neither, the
    // empty string included, falls back to blue instead of failing.
    void colouredCurveColour_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("g") << "g" << rgbColour(GREEN_RGB);
        QTest::newRow("green") << "green" << rgbColour(GREEN_RGB);
        QTest::newRow("r") << "r" << rgbColour(RED_RGB);
        QTest::newRow("red") << "red" << rgbColour(RED_RGB);
        QTest::newRow("o") << "o" << rgbColour(ORANGE_RGB);
        QTest::newRow("orange") << "orange" << rgbColour(ORANGE_RGB);
        QTest::newRow("b") << "b" << rgbColour(BLUE_RGB);
        QTest::newRow("unknown") << "purple" << rgbColour(BLUE_RGB);
        QTest::newRow("empty") << "" << rgbColour(BLUE_RGB);
    }
    void colouredCurveColour() {
        QFETCH(QString, code);
        QFETCH(QColor, colour);
        ColouredPlotCurve curve(code);
        QCOMPARE(curve.pen().color(), colour);
        QCOMPARE(curve.pen().widthF(), 2.0);
        QCOMPARE(curve.pen().style(), Qt::SolidLine);
    }

    // An unknown line type does more than fall back to a solid line: the curve keeps the default
    // pen, so the requested colour and the width of 2 are not applied either. The defaultPen
    // column marks that case.
    void colouredCurveLineType_data() {
        QTest::addColumn<QString>("lineType");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("defaultPen");
        QTest::newRow("solid") << "solid" << int(Qt::SolidLine) << false;
        QTest::newRow("s") << "s" << int(Qt::SolidLine) << false;
        QTest::newRow("dash") << "dash" << int(Qt::DashLine) << false;
        QTest::newRow("dashed") << "dashed" << int(Qt::DashLine) << false;
        QTest::newRow("d") << "d" << int(Qt::DashLine) << false;
        QTest::newRow("other") << "dotted" << int(Qt::SolidLine) << true;
    }
    void colouredCurveLineType() {
        QFETCH(QString, lineType);
        QFETCH(int, style);
        QFETCH(bool, defaultPen);
        ColouredPlotCurve curve(RGB{1, 2, 3}, lineType);
        QCOMPARE(int(curve.pen().style()), style);
        if (defaultPen) {
            // Compared with a freshly built item and not with fixed numbers, so the test still
            // holds if the library's default pen changes.
            QCOMPARE(curve.pen(), PlotKit::PlotDataItem().pen());
        } else {
            QCOMPARE(curve.pen().color(), QColor(1, 2, 3));
            QCOMPARE(curve.pen().widthF(), 2.0);
        }
    }

    // The highlight is a data item holding a single point, so both data vectors have length one.
    // Its z value of 10 lifts it over items left at the default z of 0.
    void pointHighlight() {
        PointHighlight point(3.5, -2.0);
        QCOMPARE(point.xData(), std::vector<double>{3.5});
        QCOMPARE(point.yData(), std::vector<double>{-2.0});
        QCOMPARE(point.symbol(), QStringLiteral("+"));
        QCOMPARE(point.symbolSize(), 14.0);
        QCOMPARE(point.symbolPen().color(), rgbColour(GREEN_RGB));
        QCOMPARE(point.symbolBrush().color(), rgbColour(GREEN_RGB));
        QCOMPARE(point.zValue(), 10.0);
    }

    // Text is tried as a library colour first, then as any colour text Qt can read, and ends as
    // blue if both fail. The order matters for "green", which must give the library's (0, 150, 67)
    // and not Qt's own green of that name.
    void pointHighlightColourText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("library code") << "r" << rgbColour(RED_RGB);
        QTest::newRow("library name") << "green" << rgbColour(GREEN_RGB);
        QTest::newRow("hex text") << "#FF0000" << QColor(255, 0, 0);
        QTest::newRow("lower-case hex") << "#12ab3c" << QColor(0x12, 0xab, 0x3c);
        QTest::newRow("colour name") << "white" << QColor(Qt::white);
        QTest::newRow("unreadable") << "not a colour" << rgbColour(BLUE_RGB);
    }
    void pointHighlightColourText() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        PointHighlight point(0, 0, text);
        QCOMPARE(point.symbolPen().color(), colour);
        QCOMPARE(point.symbolBrush().color(), colour);
    }

    // The side picks the brush and also becomes the item's name. A side other than "left" or
    // "right" is accepted: it keeps the scatter item's default brush and still serves as the name.
    void angleScatterBrush_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QColor>("brush");
        QTest::newRow("left") << "left" << rgbColour(BLUE_RGB);
        QTest::newRow("right") << "right" << rgbColour(RED_RGB);
        QTest::newRow("other") << "top" << PlotKit::ScatterPlotItem::defaultBrush().color();
    }
    void angleScatterBrush() {
        QFETCH(QString, side);
        QFETCH(QColor, brush);
        AngleScatter scatter({1, 2}, {3, 4}, side, QStringLiteral("t"));
        QCOMPARE(scatter.brush().color(), brush);
        QCOMPARE(scatter.name(), side);
        QCOMPARE(scatter.symbol(), QStringLiteral("t"));
        QCOMPARE(scatter.size(), 8.0);
        QCOMPARE(scatter.xData(), (std::vector<double>{1, 2}));
    }

    // Follows entries through the legend: a plain plot item gets a new sample wrapped round it,
    // while a ready-made sample goes in unchanged. Options given in the constructor, here the text
    // size, sit beside the font family, and both reach the labels.
    void customisableLegend() {
        CustomisableLegend legend(QStringLiteral("Open Sans"), {{"labelTextSize", "11pt"}});
        QCOMPARE(legend.options().value("labelTextFontFamily").toString(), QStringLiteral("Open Sans"));
        auto *curve = new PlotKit::PlotCurveItem({0, 1}, {0, 1});
        legend.addItem(curve, QStringLiteral("Heating"));
        auto *sample = new PlotKit::LegendSample(curve);
        legend.addItem(sample, QStringLiteral("Again"));
        QCOMPARE(int(legend.entries().size()), 2);
        const auto &[firstSample, firstLabel] = legend.entries()[0];
        QCOMPARE(firstSample->item(), curve);
        QCOMPARE(legend.entries()[1].first, sample);  // a sample is used as it is
        QCOMPARE(firstLabel->text(),
                 QStringLiteral("<span style=\"font-family: Open Sans;\">Heating</span>"));
        QCOMPARE(firstLabel->family(), QStringLiteral("Open Sans"));
        QCOMPARE(firstLabel->size(), QStringLiteral("11pt"));
        QCOMPARE(firstLabel->justify(), Qt::AlignLeft);
        // The legend must have grown to hold its second row; if it kept its initial height, that
        // label would start at or below the bottom edge.
        QVERIFY(legend.boundingRect().height() > legend.entries()[1].second->pos().y());

        legend.setTextColour(QStringLiteral("#123456"));
        QCOMPARE(legend.labelTextColour(), QColor("#123456"));
        // A new colour must reach labels that already exist, both as the stored colour and in the
        // generated HTML, since the HTML is what gets drawn.
        for (const auto &entry : legend.entries()) {
            QCOMPARE(entry.second->colour(), QColor("#123456"));
            QVERIFY(entry.second->toHtml().contains(QStringLiteral("#123456")));
        }
        legend.setTextColour(RED_RGB);
        QCOMPARE(legend.entries()[0].second->colour(), rgbColour(RED_RGB));
        // The curve was given no parent and no scene, so the test frees it. The legend is a local
        // and is destroyed after this line, which means its destruction must not need the curve.
        delete curve;
    }

    // The scene owns the box once it is added, so nothing is deleted here. The box needs a
    // geometry before any range is set, because the locked aspect is worked out from its size in
    // pixels.
    void imageViewBox() {
        QGraphicsScene scene;
        auto *box = new ImageViewBox();
        scene.addItem(box);
        box->setGeometry(QRectF(0, 0, 200, 100));
        QVERIFY(box->yInverted());
        QVERIFY(box->isAspectLocked());
        QVERIFY(box->isAutoRangeEnabled(PlotKit::ViewBox::XYAxes));
        QVERIFY(!box->menuEnabled());
        // Origin at the top left.
        box->setRange(PlotKit::ViewRange{0, 200, 0, 100});
        // The range of 200 x 100 units matches the 200 x 100 pixels, so the aspect lock has
        // nothing to adjust. With y inverted, the smallest y lies at the top.
        QCOMPARE(box->mapViewToPixel(QPointF(0, 0)), QPointF(0, 0));
        box->addItem(new PlotKit::PlotCurveItem({0, 100}, {0, 100}));
        // Moves the view far from the data first, so that the reset has something to undo.
        box->setRange(PlotKit::ViewRange{-500, 500, -500, 500});
        box->resetView();
        QVERIFY(!box->isAutoRangeEnabled(PlotKit::ViewBox::XAxis));
        QVERIFY(!box->isAutoRangeEnabled(PlotKit::ViewBox::YAxis));
        // Fitted with no padding; the locked aspect widens x to 200 units over 200 pixels.
        const auto r = box->viewRange();
        // The curve spans 0 to 100 both ways. Its height fills 100 pixels at one unit per pixel,
        // so x needs 200 units, centred on the data's middle at 50: -50 to 150.
        QCOMPARE(r.yMin, 0.0);
        QCOMPARE(r.yMax, 100.0);
        QCOMPARE(r.xMin, -50.0);
        QCOMPARE(r.xMax, 150.0);
        QVERIFY(qFuzzyCompare(box->viewPixelSize().x(), box->viewPixelSize().y()));
    }
};

// Supplies main() with an application object. The .moc include after it is needed because a
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_PlotWidgetItems)
#include "tst_PlotWidgetItems.moc"
