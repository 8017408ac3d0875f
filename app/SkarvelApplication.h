#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The main program's application object. No exception crosses Qt's event
// loop: one that leaves an event handler is caught here and handed to
// ExceptionHandler (the main window's, which offers it to the connection
// manager and then shows it); without a handler it is written to the log.
// The silent abort (EAbort) is swallowed. UI thread only.
class TSkarvelApplication : public QApplication
{
public:
    TSkarvelApplication(int &argc, char **argv);

    std::function<void(const std::exception &)> ExceptionHandler;

    bool notify(QObject *receiver, QEvent *event) override;
};
