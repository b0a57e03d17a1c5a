#pragma once

#include <QComboBox>
#include <QVariantList>

// A list of named entries followed by "Custom" and "+ Add new"; the owner reacts to those two.
class EditableComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit EditableComboBox(QWidget *parent = nullptr);

    // Replaces the entries: one per item (the first element of an item that is a list, else the
    // item itself, as text), a separator, "Custom" and "+ Add new". An empty list as an item
    // throws IndexError and leaves the entries as they were.
    void updateItems(const QVariantList &items);
};
