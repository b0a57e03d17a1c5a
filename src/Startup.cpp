#include "Startup.h"

#include <QApplication>

int run(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}
