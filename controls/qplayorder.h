#pragma once
// The files the playback bar goes through, in order. The bar asks only for
// the neighbours of the file it plays (and the ends), so an order may be
// read from wherever its files are kept as they are asked for: a step costs
// what the files it reads cost, never a copy of the whole list. The bar's
// own list (QPlayListOrder) is one; the library gives its rows' order.

#include "controls/qplaylistpaths.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>

class QPlayOrder
{
public:
    virtual ~QPlayOrder() = default;

    // The first and the last file; empty when there is none.
    virtual QString first() const = 0;
    virtual QString last() const = 0;
    // The file after (before) the one at path; empty at the end (the
    // start) and when path is not in the order.
    virtual QString after(const QString &path) const = 0;
    virtual QString before(const QString &path) const = 0;
    virtual bool contains(const QString &path) const = 0;
    virtual bool isEmpty() const { return first().isEmpty(); }
    // Every file in order: a pass over all of them, for checks.
    virtual QStringList paths() const = 0;

    // What the bar is told of its files: renamed, gone, added at the end.
    // A list of its own follows; an order read from where its files are
    // kept already holds the change.
    virtual void renamed(const QString &oldPath, const QString &newPath) = 0;
    virtual void removed(const QStringList &paths) = 0;
    virtual void appended(const QStringList &paths) = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<QPlayOrder>)

// A list of paths given as it is (by hand, or by an owner that keeps no
// rows). Where the last file asked about stands is remembered, so that
// stepping on from it costs the same in a list of any length.
class QPlayListOrder : public QPlayOrder
{
public:
    QPlayListOrder() = default;
    explicit QPlayListOrder(QPlayListPaths list)
        : m_list(std::move(list))
    {
    }

    QString first() const override;
    QString last() const override;
    QString after(const QString &path) const override;
    QString before(const QString &path) const override;
    bool contains(const QString &path) const override { return place(path) >= 0; }
    bool isEmpty() const override { return m_list.isEmpty(); }
    QStringList paths() const override { return m_list.toStringList(); }

    void renamed(const QString &oldPath, const QString &newPath) override;
    void removed(const QStringList &paths) override;
    void appended(const QStringList &paths) override;

private:
    // The path's place: the one remembered when it is there, else its
    // first; -1 when it is not listed.
    int place(const QString &path) const;
    // The path at index, remembered as the place asked about last.
    QString takeAt(int index) const;

    QPlayListPaths m_list;
    mutable int m_at = -1;
};
