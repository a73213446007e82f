/*
 * Turns an errno value into a translated sentence that names the folder. A full disk or quota, a
 * read-only folder, a denied write and an I/O error each get their own sentence. Any other code
 * gives an empty string.
 */
#include "diskrefusal.h"

#include <QCoreApplication>

#include <cerrno>

QString diskRefusal(int code, const QString &folder)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("DiskRefusal", "the disk holding %1 is full").arg(folder);
    case EROFS:
        return QCoreApplication::translate("DiskRefusal", "the folder %1 is read-only").arg(folder);
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("DiskRefusal", "the folder %1 may not be written to").arg(folder);
    case EIO:
        return QCoreApplication::translate("DiskRefusal", "the disk holding %1 reported a write error").arg(folder);
    default:
        return QString();
    }
}
