#include "IconFont/IconFont.h"

#include "IconFont/GlyphIconEngine.h"
#include "IconFont/GlyphTable.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QResource>

#include <algorithm>
#include <array>
#include <optional>

namespace IconFont {

namespace {

using detail::GlyphEntry;

struct FontFace {
    const char *setPrefix;     // what a name starts with
    const char *weightSuffix;  // what a name ends with, or "" for the plain weight
    const char *resource;
    const GlyphEntry *table;
    std::size_t count;
};

// Phosphor's weights share the glyph names; the suffix picks the weight. No plain Phosphor
// name ends in "-bold" or "-fill", so a suffix never hides a glyph of the regular weight.
const std::array<FontFace, 4> kFaces{{
    {"mdi6.", "", ":/IconFont/mdi6.ttf", detail::kMdi6, detail::kMdi6Count},
    {"ph.", "-bold", ":/IconFont/phosphor-bold.ttf", detail::kPhosphorBold, detail::kPhosphorBoldCount},
    {"ph.", "-fill", ":/IconFont/phosphor-fill.ttf", detail::kPhosphorFill, detail::kPhosphorFillCount},
    {"ph.", "", ":/IconFont/phosphor-regular.ttf", detail::kPhosphorRegular, detail::kPhosphorRegularCount},
}};

struct Glyph {
    const FontFace *face = nullptr;
    char32_t codePoint = 0;
};

// The face and code point of a name as the caller writes it, with prefix and weight suffix. The
// tables are sorted by name when they are generated, so this is a binary search and nothing is
// built at start-up.
std::optional<Glyph> lookUp(const QString &name) {
    for (const FontFace &face : kFaces) {
        const QLatin1String prefix(face.setPrefix);
        const QLatin1String suffix(face.weightSuffix);
        if (!name.startsWith(prefix) || !name.endsWith(suffix) ||
            name.size() <= prefix.size() + suffix.size())
            continue;
        // Glyph names are ASCII; anything else cannot match.
        const QByteArray key =
            name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLatin1();
        const GlyphEntry *end = face.table + face.count;
        const GlyphEntry *found =
            std::lower_bound(face.table, end, key, [](const GlyphEntry &entry, const QByteArray &wanted) {
                return qstrcmp(entry.name, wanted) < 0;
            });
        if (found != end && qstrcmp(found->name, key) == 0)
            return Glyph{&face, found->codePoint};
    }
    return std::nullopt;
}

Glyph findGlyph(const QString &name) {
    const std::optional<Glyph> glyph = lookUp(name);
    if (!glyph) {
        throw UnknownGlyphError(
            QStringLiteral("Unknown icon glyph \"%1\" (names are \"mdi6.<name>\", \"ph.<name>\", "
                           "\"ph.<name>-bold\" or \"ph.<name>-fill\")")
                .arg(name));
    }
    return *glyph;
}

// The font family of a face, registering its font with the application on first use.
QString familyOf(const FontFace &face) {
    static QHash<const FontFace *, QString> families;
    const auto known = families.constFind(&face);
    if (known != families.constEnd()) {
        return known.value();
    }
    if (QGuiApplication::instance() == nullptr) {
        throw RuntimeError(QStringLiteral("Icon fonts need a QGuiApplication"));
    }
    const int id = addResourceFont(QString::fromLatin1(face.resource));
    const QStringList names = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || names.isEmpty()) {
        throw RuntimeError(
            QStringLiteral("Could not load the icon font %1").arg(QLatin1String(face.resource)));
    }
    families.insert(&face, names.first());
    return names.first();
}

}  // namespace

QColor defaultColour() {
    return QColor(0x98, 0x9A, 0x9C);
}

QIcon icon(const QString &name, const QColor &colour) {
    const Glyph glyph = findGlyph(name);
    return QIcon(new detail::GlyphIconEngine(familyOf(*glyph.face), glyph.codePoint, colour));
}

QPixmap pixmap(const QString &name, const QSize &size, const QColor &colour, qreal devicePixelRatio) {
    const Glyph glyph = findGlyph(name);
    const QString family = familyOf(*glyph.face);
    if (size.isEmpty()) {
        return QPixmap();
    }
    QPixmap result(size * devicePixelRatio);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        detail::GlyphIconEngine::paintGlyph(&painter, QRectF(QPointF(0, 0), QSizeF(result.size())), family,
                                            glyph.codePoint, colour, QIcon::Normal);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

void load() {
    for (const FontFace &face : kFaces) {
        familyOf(face);
    }
}

int addResourceFont(const QString &path) {
    // Given a path, the font database copies the whole file, and its first text copies it again;
    // read in place, only the tables used are ever touched.
    const QResource resource(path);
    if (!resource.isValid())
        return -1;
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(data);
}

bool hasGlyph(const QString &name) {
    return lookUp(name).has_value();
}

QStringList glyphNames() {
    QStringList names;
    for (const FontFace &face : kFaces) {
        for (std::size_t i = 0; i < face.count; ++i) {
            names << QLatin1String(face.setPrefix) + QLatin1String(face.table[i].name) +
                         QLatin1String(face.weightSuffix);
        }
    }
    return names;
}

}  // namespace IconFont
