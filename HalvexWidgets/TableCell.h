#pragma once

#include <QString>
#include <QTableWidgetItem>

// A centred table item. The condition cells derive from it and mark a failed value dark red
// and, where they judge a pass, a passed one dark green, both written in white.
class TableCell : public QTableWidgetItem {
  public:
    explicit TableCell(const QString &text);

  protected:
    void markFailed();
    void markPassed();
};
