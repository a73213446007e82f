// Playlists file, the history file seen as a list of paths, and the digest file.
#include "common/qvideosettingxml.h"

#include <QFileInfo>

namespace {

const QString kListName = QStringLiteral("ListName");
const QString kPathAttr = QStringLiteral("Converted_path_");
const QString kDigestAttr = QStringLiteral("Converted_path_md5");

// The last child element (document order) whose ListName equals the name.
QDomElement lastPlayList(const QDomElement &root, const QString &name)
{
    // Walks backwards from the last child, so with duplicate names the latest entry wins: for
    // lists named A, B, A the third element is returned.
    for (QDomElement e = root.lastChildElement(); !e.isNull(); e = e.previousSiblingElement()) {
        if (e.attribute(kListName) == name)
            return e;
    }
    return QDomElement();
}

} // namespace

bool QVideoSettingXml::AppendPlayList(const QString &name)
{
    // Appends even when the name is already listed; RemovePlayList and SetPlayListName then act
    // only on the latest entry of that name.
    return changeXml(playListFilePath(), true, [name](QDomDocument &doc) {
        QDomElement list = doc.createElement(QStringLiteral("List_name"));
        list.setAttribute(kListName, name);
        // Refuse is returned only when appending fails; otherwise the new list is saved.
        return ensureRoot(doc).appendChild(list).isNull() ? XmlEdit::Refuse : XmlEdit::Save;
    });
}

bool QVideoSettingXml::RemovePlayList(const QString &name)
{
    return changeXml(playListFilePath(), false, [name](QDomDocument &doc) {
        QDomElement root = doc.documentElement();
        const QDomElement match = lastPlayList(root, name);
        if (match.isNull())
            return XmlEdit::Refuse;
        root.removeChild(match);
        return XmlEdit::Save;
    });
}

bool QVideoSettingXml::RemoveAllPlayLists()
{
    return changeXml(playListFilePath(), false, [](QDomDocument &doc) {
        QDomElement root = doc.documentElement();
        // Removes every child node, not just elements, so text and comments go too; the root
        // element itself stays.
        while (!root.lastChild().isNull())
            root.removeChild(root.lastChild());
        return XmlEdit::Save;
    });
}

bool QVideoSettingXml::SetPlayListName(const QString &oldName, const QString &newName)
{
    return changeXml(playListFilePath(), false, [oldName, newName](QDomDocument &doc) {
        QDomElement match = lastPlayList(doc.documentElement(), oldName);
        if (match.isNull())
            return XmlEdit::Refuse;
        match.setAttribute(kListName, newName);
        return XmlEdit::Save;
    });
}

QStringList QVideoSettingXml::GetAllPlayLists()
{
    QStringList names;
    QDomDocument doc;
    if (!loadExisting(playListFilePath(), doc))
        return names;
    // Names come back in document order, duplicates included; a child without a ListName attribute
    // yields an empty string. An unloadable file gives an empty list.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.attribute(kListName);
    return names;
}

bool QVideoSettingXml::SetConvertedPath(const QString &path)
{
    return changeXml(historyFilePath(), true, [&path](QDomDocument &doc) {
        QDomElement root = ensureRoot(doc);
        // Matching is by exact string, so paths that differ only in form, such as a trailing
        // slash, are stored separately.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.attribute(kPathAttr) == path)
                return XmlEdit::Keep; // already listed
        }
        QDomElement entry = doc.createElement(QStringLiteral("Path_item"));
        entry.setAttribute(kPathAttr, path);
        root.appendChild(entry);
        return XmlEdit::Save;
    });
}

QStringList QVideoSettingXml::GetConvertedPath()
{
    QStringList existing;
    // Reading also prunes the file: entries whose path is empty or no longer exists are removed,
    // and the file is saved only when something was removed.
    changeXml(historyFilePath(), false, [&existing](QDomDocument &doc) {
        QDomElement root = doc.documentElement();
        bool removed = false;
        QDomElement e = root.firstChildElement();
        while (!e.isNull()) {
            // The sibling is taken before a possible removeChild, which detaches e and loses its
            // link to the next element.
            const QDomElement next = e.nextSiblingElement();
            const QString path = e.attribute(kPathAttr);
            if (!path.isEmpty() && QFileInfo::exists(path)) {
                existing << path;
            } else {
                root.removeChild(e);
                removed = true;
            }
            e = next;
        }
        return removed ? XmlEdit::Save : XmlEdit::Keep;
    });
    return existing;
}

bool QVideoSettingXml::DeleteConvertedPath(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    return changeXml(historyFilePath(), false, [&paths](QDomDocument &doc) {
        // Each requested path removes at most one entry, the first match: with entries a, a and
        // paths {a}, the second a stays. The scan stops once every path has been matched.
        QStringList pending = paths;
        QDomElement root = doc.documentElement();
        bool removed = false;
        QDomElement e = root.firstChildElement();
        while (!e.isNull() && !pending.isEmpty()) {
            const QDomElement next = e.nextSiblingElement();
            const int at = pending.indexOf(e.attribute(kPathAttr));
            if (at >= 0) {
                pending.removeAt(at);
                root.removeChild(e);
                removed = true;
            }
            e = next;
        }
        // Refuse when no entry matched, so the method reports false for paths that were not
        // listed.
        return removed ? XmlEdit::Save : XmlEdit::Refuse;
    });
}

bool QVideoSettingXml::SaveConvertedPathMd5(const QString &digest)
{
    if (digest.isEmpty())
        return false;
    return changeXml(digestFilePath(), true, [digest](QDomDocument &doc) {
        QDomElement root = ensureRoot(doc);
        // On an empty root this element is null and its attribute reads as empty, so the else
        // branch creates the first item.
        QDomElement target = root.lastChildElement();
        const QString stored = target.attribute(kDigestAttr);
        if (!stored.isEmpty()) {
            // A substring test: a digest contained within another already stored counts as
            // present.
            if (stored.contains(digest))
                return XmlEdit::Keep; // already collected
            // Digests accumulate in one attribute, each followed by an underscore: stored "x_"
            // plus digest "y" becomes "x_y_".
            target.setAttribute(kDigestAttr, QStringLiteral("%1%2_").arg(stored, digest));
        } else {
            QDomElement item = doc.createElement(QStringLiteral("Path_item"));
            item.setAttribute(kDigestAttr, QStringLiteral("%1_").arg(digest));
            root.appendChild(item);
        }
        return XmlEdit::Save;
    });
}

QString QVideoSettingXml::getConvertedPathMd5()
{
    QDomDocument doc;
    if (!loadExisting(digestFilePath(), doc))
        return QString();
    // Reads the first item, while saving extends the last; the two coincide while the file holds a
    // single item.
    return doc.documentElement().firstChildElement().attribute(kDigestAttr);
}
