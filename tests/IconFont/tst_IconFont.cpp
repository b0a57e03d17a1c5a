/*
 * Checks that icon names in a provider's spelling turn into drawings of the right glyph, colour
 * and size, and that unknown names throw. Most tests draw through IconFont::icon or
 * IconFont::pixmap, then compare images directly or let coverageOf reduce them to a pixel count, a
 * count of wrongly coloured pixels and a bounding box. Slots ending in _data supply the rows for
 * the slot of the same name. Qt Test runs the slots in the order they are declared, and the first
 * one depends on that, since it counts font families before and after loading.
 */
#include "IconFont/IconFont.h"
#include "IconFont/IconLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>
#include <QtTest>

namespace {

// For a fully transparent pixmap the counts stay zero and bounds stays a null rectangle, so a
// caller has to check painted before it reads anything into the box.
struct Coverage {
    int painted = 0;      // pixels with any alpha
    int opaqueWrong = 0;  // fully opaque pixels of another colour than asked
    QRect bounds;         // box around the painted pixels
};

// Only fully opaque pixels are tested for colour. Antialiased edge pixels count as painted, but
// their colour may have been rounded in premultiplied storage, so a mismatch there would mean
// nothing.
Coverage coverageOf(const QPixmap &pixmap, const QColor &colour) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                continue;
            }
            ++result.painted;
            // Uniting with a null rectangle gives the other one, so the first painted pixel starts
            // the box and later ones only widen it.
            result.bounds |= QRect(x, y, 1, 1);
            if (pixel.alpha() == 255 && pixel.rgb() != colour.rgb()) {
                ++result.opaqueWrong;
            }
        }
    }
    return result;
}

}  // namespace

class TestIconFont : public QObject {
    Q_OBJECT
  private slots:
    // Has to stay the first slot: once another test has drawn a glyph, the fonts may already be
    // registered and the count taken beforehand would include them.
    void loadRegistersEveryFont();
    void drawsEveryNamedGlyph_data();
    void drawsEveryNamedGlyph();
    void unknownNamesAreErrorsThatNameThem_data();
    void unknownNamesAreErrorsThatNameThem();
    void iconIsDrawnAtTheRequestedSize();
    void weightsAreDifferentFonts();
    void defaultColourAndDisabledMode();
    void everyGeneratedNameDraws();
    void iconLabelShowsTheIconAtItsSize();
    void resourceFontsAreReadStoredOrCompressed_data();
    void resourceFontsAreReadStoredOrCompressed();
};

// Runs first, before any glyph has been drawn.
void TestIconFont::loadRegistersEveryFont() {
    const int before = QFontDatabase::families().size();
    IconFont::load();
    // The second call must register nothing more, or the total would exceed the four families
    // expected below.
    IconFont::load();
    const QStringList families = QFontDatabase::families();
    // The sum holds only if none of the four families was known to the font database before, for
    // instance as an installed system font.
    QCOMPARE(families.size(), before + 4);
    for (const char *family : {"Material Design Icons", "Phosphor", "Phosphor-Bold", "Phosphor-Fill"}) {
        QVERIFY2(families.contains(QLatin1String(family)), family);
    }
}

// Every glyph the application and its libraries name, in the provider's spelling.
void TestIconFont::drawsEveryNamedGlyph_data() {
    QTest::addColumn<QString>("name");
    const char *names[] = {
        "mdi6.refresh",
        "mdi6.close-thick",
        "mdi6.content-save",
        "mdi6.content-save-cog",
        "mdi6.folder-open",
        "mdi6.theme-light-dark",
        "mdi6.help-circle",
        "mdi6.help-circle-outline",
        "mdi6.note-text",
        "mdi6.note-text-outline",
        "mdi6.file-send",
        "mdi6.file-send-outline",
        "mdi6.information",
        "mdi6.information-outline",
        "mdi6.power",
        "mdi6.power-plug",
        "mdi6.power-plug-off",
        "mdi6.fan",
        "mdi6.chart-line",
        "mdi6.snowflake",
        "mdi6.fire",
        "mdi6.check-circle",
        "mdi6.alert",
        "mdi6.trash-can-outline",
        "mdi6.eye-off",
        "mdi6.eye",
        "mdi6.grid-off",
        "mdi6.grid",
        "mdi6.delete-forever",
        "mdi6.vector-polyline",
        "mdi6.vector-polyline-edit",
        "mdi6.vector-polyline-remove",
        "mdi6.content-save-outline",
        "mdi6.folder-open-outline",
        "mdi6.delete",
        "mdi6.square",
        "mdi6.folder",
        "ph.arrows-clockwise-bold",
        "ph.download-fill",
        "ph.play-fill",
        "ph.stop-fill",
    };
    // Each row is labelled with its glyph name, so a failure says which glyph is wrong.
    for (const char *name : names) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestIconFont::drawsEveryNamedGlyph() {
    QFETCH(QString, name);
    // The three channels all differ, so swapping red and blue while painting would show up as
    // wrong opaque pixels.
    const QColor colour(0xC3, 0x14, 0x4B);
    const QPixmap fromIcon = IconFont::icon(name, colour).pixmap(QSize(48, 48));
    const QPixmap direct = IconFont::pixmap(name, QSize(48, 48), colour);
    QCOMPARE(fromIcon.size(), QSize(48, 48));
    // Both ways of drawing must agree pixel for pixel, which lets the coverage check below look at
    // the direct pixmap alone.
    QCOMPARE(fromIcon.toImage(), direct.toImage());

    // A real glyph covers a good part of its box, in the asked colour only.
    const Coverage coverage = coverageOf(direct, colour);
    // 48 * 48 / 20 is 115 in integer arithmetic, so at least 116 of the 2304 pixels must be
    // touched. An empty drawing or a stray dot fails.
    QVERIFY2(coverage.painted > 48 * 48 / 20, qPrintable(QString::number(coverage.painted)));
    QCOMPARE(coverage.opaqueWrong, 0);

    // Painted into a box with room around it, it stays inside the box and near its middle.
    QPixmap canvas(64, 64);
    // A new QPixmap has undefined content, so it is cleared before coverageOf counts its pixels.
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        IconFont::icon(name, colour).paint(&painter, QRect(8, 8, 48, 48));
    }
    const QRect bounds = coverageOf(canvas, colour).bounds;
    QVERIFY2(QRect(8, 8, 48, 48).contains(bounds), qPrintable(QStringLiteral("outside its box: %1,%2 %3x%4")
                                                                  .arg(bounds.x())
                                                                  .arg(bounds.y())
                                                                  .arg(bounds.width())
                                                                  .arg(bounds.height())));
    // The target box runs from 8 to 56, so its middle is 32. A glyph whose bounds start at 12 and
    // are 44 wide has its centre at 34 and is off by 2, within the 5 allowed.
    const QPointF offCentre = QRectF(bounds).center() - QPointF(32, 32);
    QVERIFY2(qAbs(offCentre.x()) <= 5 && qAbs(offCentre.y()) <= 5,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offCentre.x()).arg(offCentre.y())));
}

void TestIconFont::unknownNamesAreErrorsThatNameThem_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("misspelt") << "mdi6.frie";
    QTest::newRow("no set prefix") << "fire";
    // The part after the prefix is a real name in the other set, so a lookup that ignored the
    // prefix would wrongly find it.
    QTest::newRow("other set's prefix") << "ph.theme-light-dark";
    QTest::newRow("weight on a set without weights") << "mdi6.fire-fill";
    QTest::newRow("weight not provided") << "ph.play-light";
    QTest::newRow("two weights") << "ph.play-bold-fill";
    QTest::newRow("empty") << "";
}

void TestIconFont::unknownNamesAreErrorsThatNameThem() {
    QFETCH(QString, name);
    QVERIFY(!IconFont::hasGlyph(name));
    // The first pass goes through icon() and the second through pixmap(). Both must throw during
    // the call itself; an icon that failed only when painted would not pass.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0) {
                IconFont::icon(name, Qt::red);
            } else {
                IconFont::pixmap(name, QSize(16, 16), Qt::red);
            }
            // Reached only when the call returned without throwing.
            QFAIL("no error for an unknown glyph");
        } catch (const UnknownGlyphError &error) {
            // The message must hold the name exactly as it was passed, in double quotes.
            QVERIFY2(error.message().contains(QLatin1Char('"') + name + QLatin1Char('"')),
                     qPrintable(error.message()));
            QCOMPARE(error.kind(), QStringLiteral("UnknownGlyphError"));
        }
    }
}

void TestIconFont::iconIsDrawnAtTheRequestedSize() {
    const QIcon icon = IconFont::icon("mdi6.fire", Qt::black);
    // Bounds are whole pixels, so an error of one pixel at 16 px is worth 16 pixels at 256 px.
    // That is the tolerance used below: a small height of 14 predicts 224 and accepts 208 to 240.
    const Coverage small = coverageOf(icon.pixmap(QSize(16, 16)), Qt::black);
    const Coverage large = coverageOf(icon.pixmap(QSize(256, 256)), Qt::black);
    // Drawn anew at each size: the large one's outline is sixteen times the small one's, not a
    // blown-up bitmap (whose edges would be blurred over many pixels).
    QVERIFY(qAbs(large.bounds.height() - 16 * small.bounds.height()) <= 16);
    const QImage largeImage = icon.pixmap(QSize(256, 256)).toImage();
    int partial = 0;
    for (int x = 0; x < 256; ++x) {
        // Walks the middle row. A sharp outline leaves a pixel or so of partial alpha where it
        // crosses the row, so the limit of 8 leaves room for several crossings, while a stretched
        // bitmap would smear each one much wider.
        const int alpha = qAlpha(largeImage.pixel(x, 128));
        partial += (alpha > 0 && alpha < 255) ? 1 : 0;
    }
    QVERIFY2(partial <= 8, qPrintable(QString::number(partial)));

    // On a high-density screen the pixmap has the device pixels and the ratio.
    const QPixmap dense = icon.pixmap(QSize(20, 20), 2.0);
    // 20 logical pixels at a ratio of 2.0 make 40 device pixels, and size() reports device pixels.
    QCOMPARE(dense.size(), QSize(40, 40));
    QCOMPARE(dense.devicePixelRatio(), 2.0);
    const QPixmap direct = IconFont::pixmap("mdi6.fire", QSize(20, 20), Qt::black, 2.0);
    QCOMPARE(direct.size(), QSize(40, 40));
    QCOMPARE(direct.devicePixelRatio(), 2.0);

    // Painting into a rect draws the same as the pixmap of that size.
    QImage painted(32, 32, QImage::Format_ARGB32_Premultiplied);
    // QImage does not initialise its pixels, so without this the comparison would see leftover
    // memory around the glyph.
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        icon.paint(&painter, QRect(0, 0, 32, 32));
    }
    // QImage equality also compares the format, so the pixmap's image is converted to that of the
    // painted one first.
    QCOMPARE(painted,
             icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestIconFont::weightsAreDifferentFonts() {
    const QImage regular = IconFont::pixmap("ph.play", QSize(32, 32), Qt::black).toImage();
    const QImage bold = IconFont::pixmap("ph.play-bold", QSize(32, 32), Qt::black).toImage();
    const QImage fill = IconFont::pixmap("ph.play-fill", QSize(32, 32), Qt::black).toImage();
    // If a weight suffix were accepted but drawn with the regular font, two of these images would
    // be identical.
    QVERIFY(regular != bold);
    QVERIFY(regular != fill);
    QVERIFY(bold != fill);
    // The filled triangle covers more than the bold outline, which covers more than the regular.
    const int r = coverageOf(QPixmap::fromImage(regular), Qt::black).painted;
    const int b = coverageOf(QPixmap::fromImage(bold), Qt::black).painted;
    const int f = coverageOf(QPixmap::fromImage(fill), Qt::black).painted;
    QVERIFY2(r < b && b < f, qPrintable(QStringLiteral("%1 %2 %3").arg(r).arg(b).arg(f)));
}

void TestIconFont::defaultColourAndDisabledMode() {
    QCOMPARE(IconFont::defaultColour(), QColor("#989A9C"));
    // No colour is passed to pixmap() here, so its opaque pixels must come out in the default
    // colour.
    const Coverage plain =
        coverageOf(IconFont::pixmap("mdi6.square", QSize(32, 32)), IconFont::defaultColour());
    QVERIFY(plain.painted > 0);
    QCOMPARE(plain.opaqueWrong, 0);

    const QIcon icon = IconFont::icon("mdi6.square", Qt::blue);
    const QImage normal = icon.pixmap(QSize(32, 32), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    // The centre pixel lies inside the filled square, away from antialiased edges, so its alpha is
    // that of the drawing mode alone.
    QCOMPARE(qAlpha(normal.pixel(16, 16)), 255);
    // 102 is two fifths of 255: a disabled icon keeps 40 percent of its opacity. The tolerance of
    // one allows for rounding.
    QVERIFY(qAbs(qAlpha(disabled.pixel(16, 16)) - 102) <= 1);
}

// The generated tables and the fonts belong together: every name draws something. Skips the
// one glyph that is blank by design.
void TestIconFont::everyGeneratedNameDraws() {
    const QStringList names = IconFont::glyphNames();
    // More than 10500 names are required, so a table that was cut short fails here instead of
    // passing with fewer names to check.
    QVERIFY(names.size() > 6000 + 3 * 1500);
    QStringList blank;
    for (const QString &name : names) {
        QVERIFY(IconFont::hasGlyph(name));
        if (name == QLatin1String("mdi6.blank")) {
            continue;
        }
        // Any alpha counts as painted, so a thin glyph that leaves only faint pixels at 12 px
        // still passes. Failing names are collected first, so that one run reports them together.
        if (coverageOf(IconFont::pixmap(name, QSize(12, 12), Qt::black), Qt::black).painted == 0) {
            blank << name;
        }
    }
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QLatin1Char(' '))));
}

void TestIconFont::iconLabelShowsTheIconAtItsSize() {
    IconLabel label(IconFont::icon("mdi6.fan", Qt::green), 32);
    QCOMPARE(label.pixmap().size(), QSize(32, 32));
    label.setIconSize(QSize(20, 20));
    QCOMPARE(label.pixmap().size(), QSize(20, 20));
    // Equality with a direct 20 px drawing shows that the label asked the icon for the new size
    // and did not scale its 32 px pixmap.
    QCOMPARE(label.pixmap().toImage(), IconFont::pixmap("mdi6.fan", QSize(20, 20), Qt::green).toImage());
    // A null icon must clear the label, not leave the previous picture standing.
    label.setIcon(QIcon());
    QVERIFY(label.pixmap().isNull());
}

void TestIconFont::resourceFontsAreReadStoredOrCompressed_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("family");  // empty: refused
    QTest::newRow("stored") << ":/IconFont/phosphor-fill.ttf" << false << "Phosphor-Fill";
    QTest::newRow("compressed") << ":/test/compressed.ttf" << true << "Phosphor";
    QTest::newRow("missing") << ":/test/missing.ttf" << false << "";
    // This path is the folder that holds the fonts, so it exists as a resource but has no font
    // data to register.
    QTest::newRow("not a font") << ":/IconFont" << false << "";
}

void TestIconFont::resourceFontsAreReadStoredOrCompressed() {
    QFETCH(QString, path);
    QFETCH(bool, compressed);
    QFETCH(QString, family);
    // Checks the row's own premise. If the build stored both files the same way, the two
    // successful rows would exercise one and the same reading path.
    QCOMPARE(QResource(path).compressionAlgorithm() != QResource::NoCompression, compressed);
    const int id = IconFont::addResourceFont(path);
    if (family.isEmpty()) {
        QCOMPARE(id, -1);
        return;
    }
    QVERIFY(id >= 0);
    // The id is an ordinary QFontDatabase application font id, so the database can tell which
    // family it brought in.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{family});
    // The outlines come from the registered data.
    QFont font(family);
    font.setPixelSize(32);
    const QRawFont raw = QRawFont::fromFont(font);
    // QFont quietly substitutes another family when it finds no match, so the name is checked
    // before outlines are taken as proof for this font.
    QCOMPARE(raw.familyName(), family);
    bool outlined = false;
    // Glyph 0 is the font's missing-glyph shape and is skipped. Some glyphs, such as a space, have
    // no outline, so the search goes on until one does.
    for (quint32 glyph = 1; glyph < 64 && !outlined; ++glyph)
        outlined = !raw.pathForGlyph(glyph).isEmpty();
    QVERIFY(outlined);
}

QTEST_MAIN(TestIconFont)
#include "tst_IconFont.moc"
