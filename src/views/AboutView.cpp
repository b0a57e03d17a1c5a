/*
 * Builds the About window and keeps its logo legible against the current theme. The constructor
 * creates the labels, logo and buttons as children of the window, then arranges them in a grid.
 * The first logo is chosen from the application palette; later theme changes arrive by name and
 * swap the image through the same loader. The window can be closed with its button or with Escape.
 */
#include "views/AboutView.h"

#include "software_metadata.h"
#include "software_version.h"
#include "util/WindowIcon.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

const QString BLUE_LOGO = QStringLiteral(":/halvex-logo-blue-svg");
const QString WHITE_LOGO = QStringLiteral(":/halvex-logo-white-svg");

}  // namespace

AboutDialog::AboutDialog(QWidget *parent) : QWidget(parent) {
    setWindowTitle(tr("About"));
    setWindowIcon(window_icon());

    // A light palette draws dark text on a light window: the blue logo reads on it.
    const QPalette palette = QApplication::palette();
    const bool light =
        palette.color(QPalette::WindowText).lightness() < palette.color(QPalette::Window).lightness();
    svg_logo = new QSvgWidget(this);
    // The document's own size (834 x 447) would make a huge window; the logo scales within these.
    svg_logo->setMinimumSize(300, 161);
    svg_logo->setMaximumSize(400, 215);
    // Must come after svg_logo is created, since the loader dereferences it.
    _loadLogo(light ? BLUE_LOGO : WHITE_LOGO);

    title_text = new QLabel(QApplication::applicationName(), this);
    // font() hands back a copy, so the changed weight takes effect only through setFont. The style
    // sheet below sets the size alone.
    QFont titleFont = title_text->font();
    titleFont.setWeight(QFont::DemiBold);
    title_text->setFont(titleFont);
    title_text->setStyleSheet(QStringLiteral("font-size: 18pt;"));

    version_text = new QLabel(tr("Version %1").arg(software_metadata::version().toString()), this);
    version_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    about_text = new QLabel(tr("Application for controlling the Halvex Peltier Stage."), this);
    about_text->setWordWrap(true);

    attribution_text =
        new QLabel(tr("Built with Qt 6 and: Qt Serial Port, Boost.Stacktrace, nlohmann/json, zlib, "
                      "Open Sans Font, Phosphor Icons, Material Design Icons.\n"
                      "For full copyright information, see the software license."),
                   this);
    attribution_text->setWordWrap(true);

    copyright_text = new QLabel(tr("Copyright © 2026 Halvex."), this);
    copyright_text->setWordWrap(true);

    license_button = new QPushButton(tr("License"), this);
    third_party_button = new QPushButton(tr("Third Party Licenses"), this);
    close_button = new QPushButton(tr("Close"), this);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(license_button);
    buttons->addWidget(third_party_button);
    buttons->addWidget(close_button);

    auto *layout = new QGridLayout(this);
    // The logo spans rows 0 to 3, beside the heading and the three texts; the buttons sit in row 4
    // under the text column.
    layout->addWidget(svg_logo, 0, 0, 4, 1);
    auto *heading = new QVBoxLayout;
    heading->addWidget(title_text);
    heading->addWidget(version_text);
    layout->addLayout(heading, 0, 1);
    layout->addWidget(about_text, 1, 1);
    layout->addWidget(attribution_text, 2, 1);
    layout->addWidget(copyright_text, 3, 1);
    layout->addLayout(buttons, 4, 1, Qt::AlignRight);
    // Extra width goes to the text column. The 300 minimum for column 0 matches the logo's minimum
    // width, so change the two together.
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(0, 300);
    layout->setColumnMinimumWidth(1, 400);
}

// The match is exact and case-sensitive: "Light" would leave the current logo in place.
void AboutDialog::updateTheme(const QString &theme) {
    if (theme == QLatin1String("light"))
        _loadLogo(BLUE_LOGO);
    else if (theme == QLatin1String("dark"))
        _loadLogo(WHITE_LOGO);
}

// A plain QWidget, unlike QDialog, does not close on Escape by itself. Other keys go to the base
// class, so they can still propagate as usual.
void AboutDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AboutDialog::_loadLogo(const QString &resource) {
    svg_logo->load(resource);
    // Loading makes a new document; the mode must be set again after each load.
    svg_logo->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
}
