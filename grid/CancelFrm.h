#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <exception>
#include <functional>

class QLabel;

// Long work of the UI thread (fetching the remaining rows of a result) run
// inside a small modal "Working..." window that reports progress and lets the
// user stop the work with Escape, Pause, Ctrl+Break or a click.
//
// The work gets a break function and calls it after every unit of work with
// its own stopwatch (started by the work) and the count done so far; it stops
// as soon as the break function answers true and returns its result (the
// fetches return the count, or -1 when stopped).
//
// The break function is cheap while its stopwatch shows 250 ms or less: it
// reads the clock and answers the stop request as it stands. Past 250 ms it
// restarts the stopwatch, shows "Fetched: <count>.  Click or Escape to stop."
// and processes pending events; a stop request made during that processing
// is answered by the next call. Pending events are never processed while the
// thread holds a database connection lock (an event could start another call
// on the same connection inside the running one): the work must call the
// break function between its database calls, never from a callback that runs
// with a connection locked; a call made inside a lock is logged as a
// programmer error and answers without processing events.
//
// While the window is up it is the application's modal widget
// (QApplication::activeModalWidget()), so idle work that skips under a modal
// dialog (the main window's idle tick) also skips during the work.
//
// UI thread only. An exception leaving the work closes the window and is
// raised again by RunWithCancelForm.

// Receives the work's stopwatch and count; true means stop.
using TBreakFunction = std::function<bool(QElapsedTimer &stopwatch, int count)>;
// Runs the work with the break function; returns the work's result.
using TWorkFunction = std::function<int(const TBreakFunction &breakFunction)>;

// Runs the work in a TCancelForm owned by the main form, shown modally, and
// returns what the work returned.
int RunWithCancelForm(const TWorkFunction &workFunction);

class TCancelForm : public QDialog
{
    Q_OBJECT
public:
    // The message that starts the work, posted to the form on its first show.
    static constexpr uint WM_STARTWORK = 0x8075;
    // The break function shows progress and processes events at most this often.
    static constexpr qint64 RefreshIntervalMs = 250;

    explicit TCancelForm(QWidget *owner = nullptr);

    void SetWorkFunction(TWorkFunction workFunction) { FWorkFunction = std::move(workFunction); }
    // The work's result once the form has closed.
    int Result() const { return FResult; }
    // The exception that left the work, if any.
    std::exception_ptr WorkError() const { return FWorkError; }
    bool CancelRequested() const { return FCancelRequested; }
    QLabel *TextPanel() const { return FTextPanel; }

    // The progress text for a count ("Fetched: 12,345.  Click or Escape to stop.").
    static QString ProgressText(int count);

public slots:
    // Escape, the close box and reject() only ask the work to stop while it
    // runs; the window closes when the work has returned.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool breakCheck(QElapsedTimer &stopwatch, int count);
    void runWork();

    bool FFirstTime = true;
    bool FCancelRequested = false;
    bool FWorking = false;
    TBreakFunction FBreakFunction;
    TWorkFunction FWorkFunction;
    int FResult = 0;
    std::exception_ptr FWorkError;
    QLabel *FTextPanel = nullptr;
};
