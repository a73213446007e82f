#pragma once
// The conversion job of the recordings table: names the copy, runs one
// converter at a time and turns its worker-thread reports into signals on
// the GUI thread.

#include "convert/convertconfig.h"
#include "convert/iavconverter.h"

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>

class JXConverterObject : public QObject
{
    Q_OBJECT

public:
    explicit JXConverterObject(QObject *parent = nullptr);
    ~JXConverterObject() override;

    void setConvertParamConfig(ConvertConfig config);
    ConvertConfig getConvertParamConfig() const;

    // Starts the held request; the outcome arrives as signals. The source
    // is opened and the output made on a worker, not on the caller's thread.
    void startToConverter();

    // Output names of trim and edit jobs: the first free numbered path in
    // `folder`; `outName` receives the file name alone.
    static QString getOutputPath(QString folder, QString fileName, QString &outName);
    static QString getEditOutputPath(QString folder, QString fileName, QString &outName);

    // Runs on the worker before each start (tests hold a start back with it).
    static void setStartHook(std::function<void()> hook);

    // Hands a worker report on as a queued signal.
    void setConverProgress(unsigned int progress, convertState state);

public slots:
    // Returns once the worker has acknowledged the stop; a job still
    // starting is stopped as soon as its start returns.
    void onCancelConvert();
    void UpdataConverPro(uint32_t progress, convertState state);

signals:
    void emitConvertedStart();
    void emitConvertedFinish(bool success);
    void emitConvertProgress(uint percent);
    void seedConvertPro(uint32_t progress, convertState state);

private:
    static QString numberedPath(const QString &folder, const QString &fileName,
                                const QString &word, QString &outName);

    struct Started
    {
        IAVConverter *converter = nullptr;
        bool ok = false;
    };
    void onStarted();
    // The start under way taken back, waiting for it if need be.
    void takeStart();

    ConvertConfig m_config;
    IAVConverter *m_converter = nullptr;
    QFutureWatcher<Started> m_start;
    bool m_starting = false;
    // Set by a cancel while the start is under way; the worker looks at it
    // (a start's task ends before this object does, or the next start).
    std::atomic<bool> m_startCancelled{false};
};

// The converter's callback; `user` is the job object.
void convertPro(unsigned int progress, void *user, convertState state);
