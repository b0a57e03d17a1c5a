#pragma once

// Glyphs of two icon fonts, Material Design Icons 6 and Phosphor, drawn in any colour.
//
//   #include "IconFont/IconFont.h"
//
//   QIcon fire = IconFont::icon("mdi6.fire", QColor("#EF5350"));       // Material Design Icons 6
//   QIcon play = IconFont::icon("ph.play-fill", palette.color(QPalette::ButtonText));
//   QPixmap snow = IconFont::pixmap("mdi6.snowflake", QSize(16, 16), Qt::white);
//   QIcon plain = IconFont::icon("mdi6.power");                       // in defaultColour()
//
// Names are the icon sets' own glyph names behind a set prefix:
//   "mdi6.<name>"       Material Design Icons 6 (@mdi/font 6.9.96), e.g. "mdi6.power-plug-off"
//   "ph.<name>"         Phosphor regular (@phosphor-icons/web 2.1.2), e.g. "ph.play"
//   "ph.<name>-bold"    Phosphor bold, e.g. "ph.arrows-clockwise-bold"
//   "ph.<name>-fill"    Phosphor fill, e.g. "ph.stop-fill"
// A name that is not a glyph throws UnknownGlyphError (a KeyError) whose message names it.
//
// Icons are drawn from the font at whatever size is asked for, so they stay sharp at every
// size and device pixel ratio. The disabled mode draws the same colour at 40 % opacity.
// The fonts load on first use, which needs a QGuiApplication; use from the GUI thread.

#include "IconFont/UnknownGlyphError.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace IconFont {

// Used where no colour is given: a mid grey (#989A9C) that stays legible on the light and the
// dark backgrounds alike, for icons drawn before a theme has chosen their colour.
QColor defaultColour();

// The glyph `name` as an icon that draws itself in `colour` at any size.
QIcon icon(const QString &name, const QColor &colour = defaultColour());

// The glyph `name` drawn in `colour` into a transparent pixmap of `size` device-independent
// pixels at the given device pixel ratio.
QPixmap pixmap(const QString &name, const QSize &size, const QColor &colour = defaultColour(),
               qreal devicePixelRatio = 1.0);

// Registers every icon font with the application and builds the name index now rather than at
// first use, for a start-up screen that takes such costs up front. Safe to call more than once.
void load();

// Registers the font held in the resource `path` with the application, as
// QFontDatabase::addApplicationFont does, but reading it where the resource lies instead of
// copying it. Returns the font's id, or -1.
int addResourceFont(const QString &path);

// Whether `name` is a glyph of one of the sets.
bool hasGlyph(const QString &name);

// Every glyph name, with its set prefix, in the sets' own order.
QStringList glyphNames();

}  // namespace IconFont
