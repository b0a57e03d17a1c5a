#pragma once

// Small helpers for laying out and annotating widgets.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <QtGlobal>

class QColor;
class QToolBar;

// Sets `tip` as both the tool tip and the status tip of each target (widgets, actions or
// anything else with setToolTip and setStatusTip), in order.
template <typename... Targets>
void set_hover_tips(const QString &tip, Targets *...targets) {
    ((targets->setToolTip(tip), targets->setStatusTip(tip)), ...);
}

template <typename... Targets>
[[deprecated("setTips is deprecated, please use set_hover_tips instead.")]] void setTips(
    const QString &tip, Targets *...targets) {
    qWarning("setTips is deprecated, please use set_hover_tips instead.");
    set_hover_tips(tip, targets...);
}

// Where a widget of its size hint stands centred on the primary screen: half the difference of
// the screen's full size and the hint, rounded down (negative for a widget larger than the
// screen). The screen's own origin is not added.
QPoint find_centred_position(const QWidget *widget);

// Draws the overflow button of a toolbar (shown when its actions do not fit) in `colour`: the
// style's own arrow is dark, and disappears on a dark theme.
void colour_toolbar_extension(QToolBar *toolbar, const QColor &colour);
