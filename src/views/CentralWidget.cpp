#include "views/CentralWidget.h"

#include "util/WindowIcon.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CentralWidget::CentralWidget(QWidget *parent) : QWidget(parent) {
    console_view = new TemperatureConsoleView(this);
    console_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    graph_view = new TemperatureGraphView(this);
    graph_view->setExpanded(false);
    // Height the window gains beyond the console goes to the plot, not to blank bands.
    graph_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    graph_view->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(console_view, 0);
    layout->addWidget(graph_view, 1);

    // A compact window has a fixed size: it grows for the fault banner and shrinks after it.
    connect(console_view, &TemperatureConsoleView::bannerChanged, this, [this] {
        // window() returns this widget itself until it is placed in another one; resizing then
        // would pin the size of this widget and not of the main window.
        if (graph_view->isHidden() && window() != this)
            resizeWindow(false);
    });
}

void CentralWidget::enableControls(bool enable) {
    console_view->enableControls(enable);
    graph_view->enableControls(enable);
}

void CentralWidget::updateTemperature(double temperature) {
    console_view->updateTemperature(temperature);
    graph_view->updateTemperature(temperature);
}

// The button is set as well, so that it matches the view when the call did not come from a click.
void CentralWidget::toggleFanView(bool show) {
    console_view->toggleFanView(show);
    console_view->fan_toggle_button->setChecked(show);
}

void CentralWidget::toggleGraphView(bool show) {
    // isHidden, not isVisible: the answer must not depend on whether the window is shown yet.
    if (!graph_view->isHidden() == show)
        return;
    if (!show)
        m_stretchedSize = window()->size();
    graph_view->setExpanded(show);
    graph_view->setVisible(show);
    resizeWindow(show);
    console_view->graph_toggle_button->setChecked(show);
}

void CentralWidget::resizeWindow(bool expanded) {
    QWidget *top = window();
    const QScreen *screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    // The frame the window system draws around the window must fit the screen too.
    const QSize frame = top->frameGeometry().size() - top->size();
    const QSize available =
        screen ? screen->availableGeometry().size() - frame : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (expanded) {
        const QSize minimum = EXPANDED_MIN_WINDOW_SIZE.boundedTo(available);
        const QSize maximum = EXPANDED_MAX_WINDOW_SIZE.boundedTo(available);
        top->setMinimumSize(minimum);
        top->setMaximumSize(maximum);
        const QSize base = m_stretchedSize.value_or(top->size());
        top->resize(base.expandedTo(minimum).boundedTo(maximum));
    } else {
        QSize size = COMPACT_WINDOW_SIZE.expandedTo(console_view->sizeHint());
        // The fault banner wraps: at the compact width it may need more lines than the size hints
        // allow for, on top of the bars around this widget.
        if (layout() && layout()->hasHeightForWidth()) {
            if (top->layout())
                top->layout()->activate();
            // As laid out now, or by the size hints before the window has been.
            const QSize around = (top->size() - this->size()).expandedTo(top->sizeHint() - sizeHint());
            const int needed = around.height() + layout()->totalHeightForWidth(size.width() - around.width());
            size.setHeight(std::max(size.height(), needed));
        }
        size = size.boundedTo(available);
        top->setMinimumSize(size);
        top->setMaximumSize(size);
        top->resize(size);
    }
    emit windowResized();
}

void CentralWidget::updateTheme(const QString &theme) {
    console_view->updateTheme(theme);
    graph_view->updateTheme(theme);
}

// The box deletes itself once closed, so a caller must not use the returned pointer after that.
QMessageBox *CentralWidget::showErrorDialog(const QString &error_type, const QString &error_message,
                                            const std::optional<QString> &trace) {
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(error_type);
    box->setWindowIcon(window_icon());
    box->setIcon(QMessageBox::Critical);
    box->setText(error_message);
    if (trace && !trace->isEmpty())
        box->setDetailedText(*trace);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

void CentralWidget::showWarningDialog(const QString &message) {
    // exec() runs a nested event loop, so timers and queued signals are still delivered while the
    // box is open.
    QMessageBox box(QMessageBox::Warning, tr("Warning"), message, QMessageBox::Ok, this);
    box.setWindowIcon(window_icon());
    box.exec();
}
