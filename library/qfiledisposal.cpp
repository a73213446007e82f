/*
 * Deletes recording files on a QtConcurrent worker and, when it ends, emits disposed with one
 * outcome per request in request order. Each request has an atomic turn that either the worker
 * claims as Begun or withdraw marks Withdrawn, so a file can be taken back only before its
 * deletion starts. After a file goes, disposeFile removes emptied parent folders up to the bound
 * folder, stopping at the output folder, the root or any folder not empty. A hook, guarded by a
 * mutex, may run before each file.
 */
#include "library/qfiledisposal.h"

#include "common/qconverteroperate.h"
#include "common/qvideosettingxml.h"
#include "library/librarylog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <mutex>

namespace {
std::mutex &hookMutex()
{
    // A function-local static: one mutex shared by every disposal, built on first use.
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QString &)> &beforeFileHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

QFileDisposal::QFileDisposal(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        // disposed and finish exclude each other through m_taken: whichever comes first gets the
        // outcomes.
        if (m_taken)
            return;
        m_taken = true;
        emit disposed(m_watcher.result());
    });
}

QFileDisposal::~QFileDisposal()
{
    // Blocks until the worker has finished before the watcher goes.
    m_watcher.waitForFinished();
}

void QFileDisposal::setBeforeFileHook(std::function<void(const QString &)> hook)
{
    std::lock_guard<std::mutex> guard(hookMutex());
    beforeFileHook() = std::move(hook);
}

void QFileDisposal::start(const QVector<Request> &files, const QString &outputFolder)
{
    m_taken = false;
    m_files = files;
    m_turns = std::make_shared<Turns>(size_t(files.size()));
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> guard(hookMutex());
        // Copied under the lock, so a later setBeforeFileHook does not change a job already
        // running.
        hook = beforeFileHook();
    }
    m_watcher.setFuture(QtConcurrent::run([files, outputFolder, turns = m_turns, hook] {
        Outcomes outcomes;
        outcomes.reserve(files.size());
        for (int i = 0; i < files.size(); ++i) {
            const Request &file = files.at(i);
            Outcome outcome;
            outcome.path = file.path;
            int waiting = Waiting;
            // Fails only when withdraw got there first; the file is then reported withdrawn and
            // left untouched.
            if (!(*turns)[size_t(i)].compare_exchange_strong(waiting, Begun)) {
                outcome.withdrawn = true;
            } else {
                if (hook)
                    hook(file.path);
                const std::optional<convertedInfo> record = QVideoSettingXml::readHeldRecord(file.record);
                // Without a readable record the bound is empty, so folder removal climbs until a
                // non-empty folder, the root or the output folder stops it.
                outcome.gone = disposeFile(file.path, record ? record->preferencePath : QString(),
                                           outputFolder, &outcome.reason);
            }
            outcomes.append(std::move(outcome));
        }
        return outcomes;
    }));
}

bool QFileDisposal::withdraw(const QString &path)
{
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i).path != path)
            continue;
        int waiting = Waiting;
        std::atomic<int> &turn = (*m_turns)[size_t(i)];
        // Every request with the path is tried; false once one has already begun, and true when
        // none matches at all.
        if (!turn.compare_exchange_strong(waiting, Withdrawn) && waiting != Withdrawn)
            return false;
    }
    return true;
}

QFileDisposal::Outcomes QFileDisposal::finish()
{
    m_watcher.waitForFinished();
    // Empty when disposed already delivered the outcomes or no job ever produced a result.
    if (m_taken || m_watcher.future().resultCount() == 0)
        return {};
    m_taken = true;
    return m_watcher.result();
}

void QFileDisposal::disposeFiles(const QStringList &paths)
{
    // Runs on the calling thread, one file after another, with no turns to withdraw.
    const QString output = QConverterOperate::getConverterPath();
    for (const QString &path : paths) {
        QString reason;
        if (!disposeFile(path, QVideoSettingXml::getPreferencePath(path), output, &reason))
            qCWarning(lcLibrary) << "cannot delete" << path << reason;
    }
}

QString QFileDisposal::folderText(const QString &folder)
{
    QString text = folder;
    // For "C:\rec\\x" the backslashes become slashes, doubled slashes shrink to one and a slash is
    // added: "C:/rec/x/". An empty text stays empty.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (text.contains(QLatin1String("//")))
        text.replace(QLatin1String("//"), QLatin1String("/"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

bool QFileDisposal::disposeFile(const QString &path, const QString &bound, const QString &outputFolder,
                                QString *reason)
{
    QFile file(path);
    if (!file.remove()) {
        // Already gone counts as deleted: nothing stays listed without its
        // file. A link left dangling is still there.
        const QFileInfo info(path);
        // A failed remove counts as deleted when nothing is left at the path; a dangling link
        // still counts as present.
        if (info.exists() || info.isSymLink()) {
            if (reason)
                *reason = file.errorString();
            return false;
        }
        return true;
    }
    const QString stop = folderText(bound);
    // Compared as real folders, so that a link or "." in a path cannot hide
    // that a folder is the output folder or holds it.
    const QString output = outputFolder.isEmpty() ? QString()
                                                  : QFileInfo(outputFolder).canonicalFilePath();
    QString folder = folderText(QFileInfo(path).absolutePath());
    // The bound is compared without regard to case, in the slashed form folderText gives both.
    while (!folder.isEmpty() && folder.compare(stop, Qt::CaseInsensitive) != 0) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || real == QDir::rootPath())
            break;
        // Stops at the output folder itself or at any folder that holds it.
        if (!output.isEmpty() && (output == real || output.startsWith(real + QLatin1Char('/'))))
            break;
        // Only an empty folder is removed, so a folder holding anything
        // stays without being listed: one of many recordings took about a
        // second to list for each file deleted from it.
        if (!QDir(folder).rmdir(folder))
            break;
        // From "/a/b/c/" the search starts before the trailing slash, finds the one at index 4,
        // and leaves "/a/b/".
        const int slash = folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2);
        if (slash < 0)
            break;
        folder = folder.left(slash + 1);
    }
    return true;
}
