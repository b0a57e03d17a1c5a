/*
 * Converts the given items to texts and rebuilds the list with fixed entries at the end.
 */
#include "HalvexWidgets/EditableComboBox.h"

#include "Foundation/ErrorKinds.h"

#include <QStringList>

EditableComboBox::EditableComboBox(QWidget *parent) : QComboBox(parent) {}

void EditableComboBox::updateItems(const QVariantList &items) {
    QStringList texts;
    for (const QVariant &item : items) {
        // A text is a single item even though it converts to a list.
        if (item.typeId() != QMetaType::QString && item.canConvert<QVariantList>()) {
            // An item holding "A" and 1 is listed as "A".
            const QVariantList sequence = item.toList();
            if (sequence.isEmpty()) {
                throw IndexError(QStringLiteral("An item of the combo box is an empty list."));
            }
            texts << sequence.first().toString();
        } else {
            texts << item.toString();
        }
    }
    // Clearing waits until each item is converted, so a throw above cannot leave a half-filled
    // list.
    clear();
    addItems(texts);
    // Inserting at count() appends: after three items the separator has index 3, "Custom" 4 and "+
    // Add new" 5.
    insertSeparator(count());
    addItem(QStringLiteral("Custom"));
    addItem(QStringLiteral("+ Add new"));
}
