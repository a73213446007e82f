/*
 * Loads the codec layer and checks that libpulse loads, both on one worker thread made by start,
 * and hands the results back as signals queued onto this object. start is reached through
 * startAfter's queued signal or through the kUnpaintedStartMs timer, whichever comes first. The
 * two report functions turn failure signals into a logged error and a message box; only the codec
 * one also ends the event loop.
 */
#include "app/qcodecmoduleload.h"

#include "app/applog.h"
#include "widgetkit/qjxmessagebox.h"

#include "platform/audio/pulselibrary.h"
#include "rzcodec/module.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

QCodecModuleLoad::QCodecModuleLoad(QObject *parent) : QObject(parent) {}

QCodecModuleLoad::~QCodecModuleLoad()
{
    // A QThread destroyed while still running aborts the process, so the destructor waits for the
    // load to finish before deleting it.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void QCodecModuleLoad::startLater()
{
    QTimer::singleShot(kUnpaintedStartMs, this, &QCodecModuleLoad::start);
}

void QCodecModuleLoad::start()
{
    // The signal and the timer can both call start; only the first call makes a thread, so the
    // load and started() happen once.
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        QElapsedTimer clock;
        clock.start();
        // The time measured covers only the codec load; its error text is read either way but used
        // only on failure.
        const bool ok = rz_module_load() == RZ_OK;
        const qint64 ms = clock.elapsed();
        const QString reason = QString::fromUtf8(rz_module_error());
        // Mostly loaded by now by the device agent's first connection.
        const bool sound = !PulseLibrary::loadedOnFirstUse() || PulseLibrary::load();
        const QString soundReason = PulseLibrary::error();
        // With this object as the context and a queued connection, the lambda runs on the object's
        // thread rather than the worker; the results are captured by value because the worker's
        // locals end with it.
        QMetaObject::invokeMethod(
            this,
            [this, ok, ms, reason, sound, soundReason] {
                if (ok) {
                    qCDebug(lcApp) << "codec layer ready after" << ms << "ms";
                    emit loaded(ms);
                } else {
                    emit failed(reason);
                }
                if (!sound)
                    emit soundLibraryFailed(soundReason);
            },
            Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("codec module load"));
    m_thread->start();
    emit started();
}

namespace {

void showLoadFailure(QWidget *window, const char *what, const char *text, const QString &reason)
{
    // The text is translated in the same context that QT_TRANSLATE_NOOP marks, with %1 replaced by
    // the reason.
    qCCritical(lcApp, "%s could not be loaded: %s", what, qPrintable(reason));
    QJXMessageBox::ShowMessage(window, QCoreApplication::translate("QCodecModuleLoad", text).arg(reason),
                               QString(), QJXMessageBox::Error, QJXMessageBox::OkButton);
}

} // namespace

void reportCodecModuleFailure(QWidget *window, const QString &reason)
{
    showLoadFailure(window, "The codec module",
                    QT_TRANSLATE_NOOP("QCodecModuleLoad",
                                      "Velmora cannot record, play or convert: its codec module "
                                      "could not be loaded.\n%1\nPlease install the program again."),
                    reason);
    // Exit code 1 ends the event loop once the message returns; a sound-library failure does not
    // do this, so the program runs on.
    QCoreApplication::exit(1);
}

void reportSoundLibraryFailure(QWidget *window, const QString &reason)
{
    showLoadFailure(window, "The sound server's library",
                    QT_TRANSLATE_NOOP("QCodecModuleLoad",
                                      "Velmora cannot record or play: the sound server's library "
                                      "could not be loaded.\n%1\nPlease install libpulse (the PulseAudio "
                                      "client library) and start the program again."),
                    reason);
}
