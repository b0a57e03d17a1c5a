/*
 * Builds a vertical strip of five square icon buttons and opens the dialogs that go with them. The
 * constructor creates and wires the buttons, then puts the three checkable ones in their checked
 * state. From then on the toggled signals of two of them rewrite their own tooltips. A theme
 * change redraws the icons in the current palette's colour. The dialog methods hold no state: each
 * takes what it needs as arguments and hands back the user's answer or the open dialog.
 */
#include "views/TemperaturePlotToolbar.h"

#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/DefaultIcons.h"
#include "HalvexWidgets/SaveProgressDialog.h"
#include "HalvexWidgets/WidgetUtilities.h"
#include "IconFont/IconFont.h"
#include "views/GraphDialogs.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>

namespace {
const QString CLEAR_ICON = QStringLiteral("mdi6.delete-forever");

// Reads the palette at each call, so updateTheme picks up a new colour only if the application
// palette has changed before it runs.
QColor iconColour() {
    return QApplication::palette().color(QPalette::ButtonText);
}
}  // namespace

// Qt splits the filters at ";;"; one filter may carry several patterns, as the text filter does
// with *.txt and *.tsv.
const QString TemperaturePlotToolbar::DATA_FILTERS = QStringLiteral(
    "CSV (Comma delimited) (*.csv);;Text (Tab delimited) (*.txt *.tsv);;PNG image (*.png);;SVG image "
    "(*.svg)");

TemperaturePlotToolbar::TemperaturePlotToolbar(QWidget *parent) : QToolBar(parent) {
    setOrientation(Qt::Vertical);
    setIconSize(QSize(BUTTON_SIZE, BUTTON_SIZE));
    setContextMenuPolicy(Qt::PreventContextMenu);

    plotting_button =
        new CheckableControlButton(QStringLiteral("mdi6.eye-off"), QStringLiteral("mdi6.eye"), this);
    grid_button =
        new CheckableControlButton(QStringLiteral("mdi6.grid-off"), QStringLiteral("mdi6.grid"), this);
    save_button = new AutoSizeControlButton(IconFont::icon(default_icons::SAVE_ICON, iconColour()), QString(),
                                            BUTTON_SIZE, BUTTON_SIZE, this);
    clear_button = new AutoSizeControlButton(IconFont::icon(CLEAR_ICON, iconColour()), QString(), BUTTON_SIZE,
                                             BUTTON_SIZE, this);
    follow_button = new CheckableControlButton(QStringLiteral("mdi6.crosshairs"),
                                               QStringLiteral("mdi6.crosshairs-gps"), this);
    // The list order is the order from top to bottom. The casts give the two button classes one
    // common type, which the braced list needs.
    for (QToolButton *button :
         {static_cast<QToolButton *>(plotting_button), static_cast<QToolButton *>(grid_button),
          static_cast<QToolButton *>(save_button), static_cast<QToolButton *>(clear_button),
          static_cast<QToolButton *>(follow_button)}) {
        button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
        addWidget(button);
    }

    connect(plotting_button, &QAbstractButton::toggled, this, &TemperaturePlotToolbar::togglePlottingIcon);
    connect(follow_button, &QAbstractButton::toggled, this, &TemperaturePlotToolbar::toggleFollowTip);
    plotting_button->setChecked(true);
    grid_button->setChecked(true);
    follow_button->setChecked(true);
    // QAbstractButton emits toggled only when the state changes, so these direct calls set the
    // first tooltips whether or not setChecked emitted.
    togglePlottingIcon(true);
    toggleFollowTip(true);
    set_hover_tips(tr("Toggle the grid on the plot."), grid_button);
    set_hover_tips(tr("Save data displayed in the plots to file."), save_button);
    set_hover_tips(tr("Clear the data from the plots."), clear_button);
}

// The tooltip names what the next click does: checked means plotting runs, so it offers to pause.
void TemperaturePlotToolbar::togglePlottingIcon(bool checked) {
    set_hover_tips(
        checked ? tr("Pause plotting the temperature data. While paused, readings are not recorded.")
                : tr("Resume plotting the temperature data. Plotting paused: readings are not recorded."),
        plotting_button);
}

void TemperaturePlotToolbar::toggleFollowTip(bool checked) {
    set_hover_tips(checked ? tr("The plot follows the live reading. Zoom or pan to look around.")
                           : tr("Follow the live reading again."),
                   follow_button);
}

void TemperaturePlotToolbar::updateTheme() {
    const QColor colour = iconColour();
    colour_toolbar_extension(this, colour);
    // Passing the button's present state redraws its icon without toggling it, so nothing
    // connected to toggled runs.
    follow_button->changeIcon(follow_button->isChecked());
    save_button->setIcon(IconFont::icon(default_icons::SAVE_ICON, colour));
    clear_button->setIcon(IconFont::icon(CLEAR_ICON, colour));
    plotting_button->changeIcon(plotting_button->isChecked());
    grid_button->changeIcon(grid_button->isChecked());
}

bool TemperaturePlotToolbar::showConfirmDeleteDialog(const QString &title, const QString &text) {
    return GraphDialogs::confirm(this, title, text);
}

QString TemperaturePlotToolbar::showSaveDataDialog(const QString &starting_dir) {
    return GraphDialogs::saveFile(this, tr("Save Plot Data"), starting_dir, DATA_FILTERS);
}

SaveProgressDialog *TemperaturePlotToolbar::showSaveProgress(const QString &path,
                                                             std::function<int()> permille,
                                                             std::function<void()> cancel) {
    auto *dialog = new SaveProgressDialog(tr("Saving data to %1").arg(path), tr("Cancel"), 0, 1000, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With Qt's defaults, reaching 1000 would reset and hide the dialog; with both off, it stays
    // until it is closed.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, dialog, std::move(cancel));
    // As the dialog's child, the timer dies with it, so the polling ends then and `permille` is
    // not called again. A returned 250 shows as a quarter of the bar.
    auto *progressTimer = new QTimer(dialog);
    connect(progressTimer, &QTimer::timeout, dialog,
            [dialog, permille = std::move(permille)] { dialog->setValue(permille()); });
    progressTimer->start(100);
    dialog->show();
    // The pointer dangles once the dialog has closed and deleted itself, so a caller that keeps it
    // must track its destruction.
    return dialog;
}

// TemperaturePlotView::exportPlotImage picks the format from the path's suffix: "svg" in either
// case gives SVG, and everything else PNG.
QString TemperaturePlotToolbar::showExportImageDialog(const QString &starting_dir) {
    return GraphDialogs::saveFile(this, tr("Export Plot Image"), starting_dir,
                                  QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
}
