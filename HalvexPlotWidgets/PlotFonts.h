#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// A font from a family text that may list fallbacks ("Open Sans, Arial"); an empty family keeps the
// application's default family.
inline QFont plotFont(const QString &family, int pointSize) {
    QFont font;
    if (!family.trimmed().isEmpty()) {
        QStringList families;
        for (const QString &f : family.split(QLatin1Char(','), Qt::SkipEmptyParts))
            families << f.trimmed();
        font.setFamilies(families);
    }
    font.setPointSize(pointSize);
    return font;
}
