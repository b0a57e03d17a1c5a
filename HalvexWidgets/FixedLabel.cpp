/*
 * Builds a label that layouts keep at its size hint in both directions.
 */
#include "HalvexWidgets/FixedLabel.h"

FixedLabel::FixedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
