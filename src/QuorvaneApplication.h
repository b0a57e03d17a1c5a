#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object; every exception that escapes an event handler or a slot on the
// user-interface thread is handed to the installed hook instead of ending the program.
class QuorvaneApplication : public QApplication {
    Q_OBJECT
  public:
    using ExceptionHook = std::function<void(std::exception_ptr)>;

    QuorvaneApplication(int &argc, char **argv);

    static void setExceptionHook(ExceptionHook hook);

    bool notify(QObject *receiver, QEvent *event) override;
};
