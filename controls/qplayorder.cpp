/*
 * Keeps a plain list of paths as a play order and remembers in m_at the place last asked about or
 * handed out, so that stepping with after or before from that file only looks the path up again
 * when isAt rejects the remembered place. Every lookup goes through place, and every answer goes
 * through takeAt, which moves m_at.
 */
#include "controls/qplayorder.h"

int QPlayListOrder::place(const QString &path) const
{
    if (!m_list.isAt(m_at, path))
        m_at = m_list.indexOf(path);
    return m_at;
}

QString QPlayListOrder::takeAt(int index) const
{
    // An out-of-range index gives an empty path and leaves m_at where it was, so asking past the
    // last file does not lose the place; on an empty list last asks for index -1 and gets an empty
    // path.
    if (index < 0 || index >= m_list.size())
        return QString();
    m_at = index;
    return m_list.at(index);
}

QString QPlayListOrder::first() const
{
    return takeAt(0);
}

QString QPlayListOrder::last() const
{
    return takeAt(m_list.size() - 1);
}

QString QPlayListOrder::after(const QString &path) const
{
    const int at = place(path);
    return at < 0 ? QString() : takeAt(at + 1);
}

QString QPlayListOrder::before(const QString &path) const
{
    const int at = place(path);
    // The first file (place 0) has nothing before it, and -1 means not listed, so both give an
    // empty path.
    return at < 1 ? QString() : takeAt(at - 1);
}

void QPlayListOrder::renamed(const QString &oldPath, const QString &newPath)
{
    const int at = place(oldPath);
    if (at >= 0)
        m_list.replace(at, newPath);
}

void QPlayListOrder::removed(const QStringList &paths)
{
    // One pass over a list that may hold a large library.
    m_list.removeAll(paths);
    // Removing entries shifts the indices, so the remembered place no longer points at its file;
    // -1 makes the next place look the path up afresh.
    m_at = -1;
}

void QPlayListOrder::appended(const QStringList &paths)
{
    m_list.append(QPlayListPaths(paths));
}
