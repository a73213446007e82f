#pragma once
// Loads the codec layer on a worker thread once the start's own work is done
// (the program's: the table painted with every row), so that neither the
// start nor the first play, recording or edit waits on loading FFmpeg and
// TagLib on the GUI thread. A codec call the GUI makes while the worker is
// still loading waits for that load. Where the build loads libpulse on first
// use, the worker then makes sure it loads, so that one that cannot is told.

#include <QObject>

class QThread;
class QWidget;

class QCodecModuleLoad : public QObject
{
    Q_OBJECT
public:
    explicit QCodecModuleLoad(QObject *parent = nullptr);
    // Waits for a load still running: the process must not end inside it.
    ~QCodecModuleLoad() override;

    // Starts the load in the turn after `sender` emits `signal`, or after
    // kUnpaintedStartMs if it never does (a window that stays hidden, started
    // to the tray, say, paints nothing).
    template <typename Sender, typename Signal>
    void startAfter(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &QCodecModuleLoad::start, Qt::QueuedConnection);
        startLater();
    }
    static constexpr int kUnpaintedStartMs = 3000;
    void start();

signals:
    // The load begins: the window has been painted (or never will be).
    void started();
    void loaded(qint64 milliseconds);
    // The module's path and why it could not be loaded.
    void failed(const QString &reason);
    // libpulse could not be loaded: its name and why.
    void soundLibraryFailed(const QString &reason);

private:
    void startLater();
    QThread *m_thread = nullptr;
};

// Tells the user that the codec layer could not be loaded (and the log), then
// ends the program: it cannot record, play or convert without it.
void reportCodecModuleFailure(QWidget *window, const QString &reason);
// Tells the user (and the log) that libpulse could not be loaded: the program
// runs on, but cannot record or play.
void reportSoundLibraryFailure(QWidget *window, const QString &reason);
