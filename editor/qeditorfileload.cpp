/*
 * Reads a media file on a worker, after the test hook, and emits loaded when the read ends.
 * takeResult returns an empty JXMediaFileRead until the read has finished with a result, and
 * afterwards hands the result over once.
 */
#include "editor/qeditorfileload.h"

#include "common/testhook.h"

#include <QtConcurrent>

namespace {

TestHook g_readHook;

JXMediaFileRead readFile(const JXMediaFileRead::Request &request)
{
    g_readHook.run();
    return JXMediaFileRead::read(request);
}

} // namespace

QEditorFileLoad::QEditorFileLoad(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &QEditorFileLoad::loaded);
}

void QEditorFileLoad::start(const JXMediaFileRead::Request &request)
{
    m_watcher.setFuture(QtConcurrent::run(&readFile, request));
}

JXMediaFileRead QEditorFileLoad::takeResult()
{
    if (!m_watcher.future().isFinished() || m_watcher.future().resultCount() == 0)
        return JXMediaFileRead();
    JXMediaFileRead result = m_watcher.result();
    // The future lets its copy (and the handles' last other owner) go.
    disconnect(&m_watcher, nullptr, this, nullptr);
    // With the watcher emptied, a later takeResult returns an empty read.
    m_watcher.setFuture(QFuture<JXMediaFileRead>());
    return result;
}

void QEditorFileLoad::setReadHook(std::function<void()> hook)
{
    g_readHook.set(std::move(hook));
}
