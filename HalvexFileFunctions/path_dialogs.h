#pragma once

#include <QMap>
#include <QString>

class QWidget;

// A folder chosen in a "Select Directory" dialog opening at `init_directory`; empty when cancelled.
QString directory_from_dialog(QWidget *parent, const QString &init_directory);

// A CSV file to save, chosen in a "Save Data" dialog opening at `init_directory` (the home folder
// when empty). The map holds "filepath", the chosen folder, and "filename", the chosen name
// without a ".csv" extension; it is empty when cancelled.
QMap<QString, QString> path_from_dialog(QWidget *parent, const QString &init_directory = QString());

[[deprecated("directoryFromDialog is deprecated, please use directory_from_dialog instead.")]] QString
directoryFromDialog(QWidget *parent, const QString &init_directory);
[[deprecated("pathFromDialog is deprecated, please use path_from_dialog instead.")]] QMap<QString, QString>
pathFromDialog(QWidget *parent, const QString &init_directory = QString());
