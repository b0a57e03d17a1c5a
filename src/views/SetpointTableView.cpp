/*
 * Shows a program document as table rows and turns cell edits into changes of that document. The
 * document holds the truth: an edit is read from the row, handed over a moment later, and the rows
 * are then rebuilt by _fill, either from the document's changed signal or after a refusal.
 * m_filling keeps the rebuild from being read as an edit, and m_stale puts it off while the table
 * is hidden. The status label is shared by the program's problem, refusals and playing progress,
 * the latest text replacing the one before.
 */
#include "views/SetpointTableView.h"

#include "Foundation/NumberText.h"
#include "models/SetpointProgramDocument.h"
#include "util/DurationText.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

SetpointTableView::SetpointTableView(QWidget *parent) : QWidget(parent) {
    status_label = new QLabel(this);
    status_label->setWordWrap(true);
    table = new QTableWidget(0, COLUMN_COUNT, this);
    table->setHorizontalHeaderLabels(
        {tr("Time (s)"), tr("°C"), tr("Ramp"), tr("Hold"), tr("Cycles"), tr("Until")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    table->setToolTip(
        tr("Ramp: the setpoint moves in a straight line to the next point. Hold: the next "
           "point's time counts from when the stage has arrived. Cycles and Until: "
           "the points from this one up to, not including, point Until play that many times."));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(status_label);
    layout->addWidget(table);
    // Sent for a changed check mark as well as a changed text, and also while _fill puts items in,
    // which m_filling screens out.
    connect(table, &QTableWidget::itemChanged, this, &SetpointTableView::_onItemChanged);
}

void SetpointTableView::setDocument(SetpointProgramDocument *document) {
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document) {
        connect(m_document, &SetpointProgramDocument::changed, this, &SetpointTableView::_documentChanged);
        connect(m_document, &SetpointProgramDocument::refused, status_label, &QLabel::setText);
    }
    _documentChanged();
}

// Without a document this is a default-built program, so the callers need no null check.
SetpointProgram SetpointTableView::program() const {
    return m_document ? m_document->program() : SetpointProgram();
}

QTableWidgetItem *SetpointTableView::_item(const QString &text, bool editable) const {
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Both must agree: the cell may be edited at all, and the table as a whole is open for
    // editing.
    if (editable && m_editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

QTableWidgetItem *SetpointTableView::_checkItem(bool checked, const QString &on, const QString &off) const {
    // The text only names the state and cannot be typed over; the check mark is what _readRow
    // reads.
    auto *item = _item(checked ? on : off, false);
    if (m_editable)
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void SetpointTableView::_documentChanged() {
    // A long program is only put into rows once the table is seen.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    _fill();
}

void SetpointTableView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only a change missed while hidden costs a rebuild; showing the table again otherwise keeps
    // its rows.
    if (m_stale)
        _fill();
}

void SetpointTableView::setEditable(bool editable) {
    m_editable = editable;
    // The flags sit on each item and are set when it is made, so a new mode needs new items.
    _fill();
}

void SetpointTableView::_fill() {
    m_stale = false;
    m_filling = true;
    // A copy kept for the whole call, since points below refers into it.
    const SetpointProgram shown = program();
    const auto &points = shown.points;
    table->setRowCount(static_cast<int>(points.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const SetpointProgram::Point &point = points[static_cast<std::size_t>(row)];
        // The last point has no point after it for a cycle to run up to, so its Cycles and Until
        // cells cannot be edited.
        const bool last = row + 1 == table->rowCount();
        table->setItem(row, TIME, _item(number_text(point.time), true));
        table->setItem(row, TEMPERATURE, _item(number_text(point.temperature), true));
        table->setItem(row, RAMP, _checkItem(point.ramp, tr("ramp"), tr("step")));
        table->setItem(row, HOLD, _checkItem(point.hold, tr("hold"), QString()));
        // cycle_end is the index, counted from 0, of the first point after the cycle, and negative
        // means no cycle. The table counts from 1, so an index of 4 shows as Until 5.
        const bool cycle = point.cycle_end >= 0;
        table->setItem(row, CYCLES, _item(cycle ? QString::number(point.cycle_count) : QString(), !last));
        table->setItem(row, UNTIL, _item(cycle ? QString::number(point.cycle_end + 1) : QString(), !last));
    }
    m_filling = false;
    // This overwrites the label on each rebuild, so a caller with a message of its own must set it
    // after _fill.
    status_label->setText(shown.problem());
}

QString SetpointTableView::_readRow(int row, SetpointProgram::Point &point) const {
    const QString name = tr("Point %1").arg(row + 1);
    bool ok = false;
    // A text that is not a number is refused by the program's limits, in their words.
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    // Read with the C locale, so the decimal sign is a point whatever the system's language. An
    // entry such as "abc" becomes NaN and is passed on, not reported here.
    point.time = QLocale::c().toDouble(table->item(row, TIME)->text().trimmed(), &ok);
    if (!ok)
        point.time = NOT_A_NUMBER;
    point.temperature = QLocale::c().toDouble(table->item(row, TEMPERATURE)->text().trimmed(), &ok);
    if (!ok)
        point.temperature = NOT_A_NUMBER;
    point.ramp = table->item(row, RAMP)->checkState() == Qt::Checked;
    point.hold = table->item(row, HOLD)->checkState() == Qt::Checked;
    const QString cycles = table->item(row, CYCLES)->text().trimmed();
    const QString until = table->item(row, UNTIL)->text().trimmed();
    // With both cells empty the cycle fields of point are left as the caller set them.
    if (!cycles.isEmpty() || !until.isEmpty()) {
        // Until without a count means the points play twice.
        point.cycle_count = cycles.isEmpty() ? 2 : cycles.toInt(&ok);
        if (!ok)
            return tr("%1: the cycles must be a whole number.").arg(name);
        // Without an end, a cycle runs up to the next point.
        point.cycle_end = until.isEmpty() ? row + 1 : until.toInt(&ok) - 1;
        if (!ok)
            return tr("%1: the cycle must end at a point number.").arg(name);
    }
    // An empty text means the row could be read, not that the program accepts it; that is decided
    // by changePoint.
    return {};
}

void SetpointTableView::_onItemChanged(QTableWidgetItem *item) {
    if (m_filling || !m_document)
        return;
    const int row = item->row();
    // What the table does not show stays as it is.
    SetpointProgram::Point point;
    // Starting from the document's own point keeps the fields that have no column.
    if (m_document && static_cast<std::size_t>(row) < m_document->size()) {
        point = m_document->program().points[static_cast<std::size_t>(row)];
        // The cycle is cleared first because _readRow fills it in only when one of its cells has
        // text; emptying both cells thus removes the cycle.
        point.cycle_end = -1;
        point.cycle_count = 1;
    }
    QString problem = _readRow(row, point);
    // A point that starts no cycle must not keep the cycle_add of an earlier one.
    if (point.cycle_end < 0)
        point.cycle_add = 0.0;
    // Handed on after this signal: the document's answer refills the table, which replaces the
    // item that sent it.
    QTimer::singleShot(0, this, [this, row, point, problem]() mutable {
        // The document may have been taken away since the edit. The row and the point were copied,
        // so nothing here needs the item, and a destroyed view cancels the call.
        if (!m_document)
            return;
        // Only a row that could be read reaches the document, whose answer is a reason for
        // refusing or an empty text.
        if (problem.isEmpty())
            problem = m_document->changePoint(static_cast<std::size_t>(row), point);
        if (problem.isEmpty())
            return;
        // Refused: the table shows the program as it is, and why.
        _fill();
        // After _fill, which would otherwise replace the reason with the program's own problem
        // text.
        status_label->setText(problem);
    });
}

// Takes the clock time as an argument, so the same input gives the same text. Index 2 of 5 points,
// in cycle 2 of 3 and paused, starts with "Point 3 of 5, cycle 2 of 3, paused".
QString SetpointTableView::progressText(const ProgramPlayer::Progress &progress, int points,
                                        const QDateTime &now) {
    if (progress.finished)
        return tr("Program finished.");
    QString text = tr("Point %1 of %2").arg(progress.point + 1).arg(points);
    // Zero cycles means the point is in no cycle. The cycle number is shown as it comes, while the
    // point index is raised by one.
    if (progress.cycles > 0)
        text += tr(", cycle %1 of %2").arg(progress.cycle).arg(progress.cycles);
    if (progress.paused)
        text += tr(", paused");
    if (progress.waiting)
        text += tr(", waiting for the temperature");
    // Seconds become whole milliseconds: 90.5 remaining puts the end 90500 ms after now.
    const QDateTime end = now.addMSecs(static_cast<qint64>(std::llround(progress.remaining * 1000.0)));
    text += tr(". Elapsed %1, remaining %2, expected end %3.")
                .arg(duration_text(progress.elapsed), duration_text(progress.remaining),
                     QLocale().toString(end, QLocale::ShortFormat));
    return text;
}

void SetpointTableView::updateProgress(const ProgramPlayer::Progress &progress) {
    status_label->setText(progressText(progress, m_document ? static_cast<int>(m_document->size()) : 0,
                                       QDateTime::currentDateTime()));
    // The rows can lag behind the document while the table is hidden, so the index is checked
    // against the table. Making the cell current also scrolls it into view.
    if (progress.point >= 0 && progress.point < table->rowCount())
        table->setCurrentCell(progress.point, TIME);
}
