/*
 * Marks the cell by its text; "Pass" is tested first, so it wins when both words occur.
 */
#include "HalvexWidgets/PassFailCell.h"

PassFailCell::PassFailCell(const QString &text) : TableCell(text) {
    if (text.contains(QLatin1String("Pass"), Qt::CaseSensitive)) {
        markPassed();
    } else if (text.contains(QLatin1String("Fail"), Qt::CaseSensitive)) {
        markFailed();
    }
}
