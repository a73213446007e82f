/*
 * Formats byte counts and durations as texts and parses such texts back. It also dates a file by
 * its birth or modification time and reads file sizes with stat. FileSizes keeps one folder
 * descriptor open and resolves each file name relative to it with fstatat, reopening only when a
 * path's folder part changes. Paths grouped by folder therefore cost one open per folder.
 */
#include "library/librarytexts.h"

#include "common/qianyutil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LibraryTexts {

QString sizeText(qint64 bytes)
{
    if (bytes < 0)
        return QString();
    return QIAnyUtil::size2String(quint64(bytes));
}

QString timeText(qint64 seconds)
{
    if (seconds < 0)
        return QString();
    // Each step truncates rather than rounds: 90 seconds is 1.5 minutes and gives "1 Minutes", and
    // 7200 seconds is 2.0 hours and gives "2 Hours".
    if (seconds < 60)
        return QStringLiteral("%1 Seconds").arg(seconds);
    const double minutes = seconds / 60.0;
    if (minutes < 60.0)
        return QStringLiteral("%1 Minutes").arg(qint64(minutes));
    const double hours = minutes / 60.0;
    if (hours < 24.0)
        return QStringLiteral("%1 Hours").arg(qint64(hours));
    const double days = hours / 24.0;
    // A month is taken as thirty days.
    if (days < 30.0)
        return QStringLiteral("%1 Days").arg(qint64(days));
    return QStringLiteral("%1 Months").arg(qint64(days / 30.0));
}

qint64 sizeFromText(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char(' '));
    // The text is split on single spaces, so "1.5  KB" with two spaces yields three parts and
    // returns 0.
    if (parts.size() != 2)
        return 0;
    static const QStringList units = {"B", "KB", "MB", "GB", "TB"};
    int unit = -1;
    // The loop compares against every unit regardless of case, so "kb" matches index 1.
    for (int i = 0; i < units.size(); ++i)
        if (parts.at(1).compare(units.at(i), Qt::CaseInsensitive) == 0)
            unit = i;
    if (unit < 0)
        return -1;
    // Back through the steps of sizeText, to the nearest byte.
    double value = parts.at(0).toDouble();
    // For example, "1.5 KB" is 1.5 multiplied by 1024 once, giving 1536.
    for (int i = 0; i < unit; ++i)
        value *= 1024.0;
    return qRound64(value);
}

qint64 secondsFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // A text without exactly two colons returns 0. Parts that are not numbers read as 0, so
    // "1:02:03" gives 3723 and "x:1:5" gives 65.
    if (text.isEmpty() || parts.size() != 3)
        return 0;
    return parts.at(0).toLongLong() * 3600 + parts.at(1).toLongLong() * 60 + parts.at(2).toLongLong();
}

std::optional<qint64> strictSecondsFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    qint64 total = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || value < 0)
            return std::nullopt;
        // The total is built as (h·60+m)·60+s: "1:02:03" gives (1·60+2)·60+3 = 3723. Minutes or
        // seconds above 59 are accepted as they stand.
        total = total * 60 + value;
    }
    return total;
}

QString createdText(const QFileInfo &file)
{
    QDateTime created = file.birthTime();
    if (!created.isValid())
        created = file.lastModified();
    return created.toString(QStringLiteral("dd-MM-yyyy hh:mm"));
}

qint64 fileBytes(const QString &path)
{
    struct stat st;
    // stat follows symbolic links. Any failure, and an empty path, returns -1.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

FileSizes::~FileSizes()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

qint64 FileSizes::bytes(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int slash = encoded.lastIndexOf('/');
    // A relative path, or one that ends in a slash, is looked at whole.
    if (!encoded.startsWith('/') || slash == encoded.size() - 1)
        return fileBytes(path);
    // A file at the root, such as "/a.wav", has its slash at 0. The folder is then "/" rather than
    // an empty text.
    const QByteArray folder = encoded.left(std::max(slash, 1));
    if (folder != m_folder) {
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folder = folder;
        // O_PATH opens the folder only for name lookups, and O_CLOEXEC keeps the descriptor out of
        // child processes.
        m_folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    // A folder that cannot be opened leaves the answer to the whole path.
    if (m_folderFd < 0)
        return fileBytes(path);
    struct stat st;
    // Only the name after the last slash is looked up, relative to the open folder. Flags 0 follow
    // links, as stat does.
    if (::fstatat(m_folderFd, encoded.constData() + slash + 1, &st, 0) != 0)
        return -1;
    return qint64(st.st_size);
}

} // namespace LibraryTexts
