#include "common/qvideosettingxml.h"

#include "common/commonlog.h"
#include "common/historywriter.h"
#include "common/qianyutil.h"
#include "common/statefile.h"
#include "common/statefileaside.h"
#include "common/statefilelock.h"
#include "common/valueescape.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cstdio>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parsed form of each settings file last read, kept until the file
// changes on disk or is saved by the store. Readers that only look share it;
// callers that change a document get a copy of their own.
struct CachedDocument
{
    StateFile::Signature signature;
    qint64 readAtNs = 0;
    QByteArray bytes;
    QDomDocument doc;
};

struct DocumentCache
{
    QMutex mutex;
    QHash<QString, CachedDocument> files;
};

DocumentCache &documentCache()
{
    static DocumentCache cache;
    return cache;
}

void forgetDocument(const QString &path)
{
    DocumentCache &cache = documentCache();
    QMutexLocker lock(&cache.mutex);
    cache.files.remove(path);
}

// The changes of each settings file that the disk refused to save, oldest
// first, until a save of the file holds them. Added and settled only under
// the file's lock; read by any reader.
struct OwedSettings
{
    struct Change
    {
        quint64 number;
        std::function<void(QDomDocument &)> change;
    };
    struct File
    {
        std::vector<Change> changes;
        QString failure; // why its last save failed
    };
    QMutex mutex;
    QHash<QString, File> files;
    quint64 last = 0;
};

OwedSettings &owedSettings()
{
    static OwedSettings owed;
    return owed;
}

// The number of the newest change owed to the file; 0 when none is.
quint64 lastOwed(const QString &path)
{
    OwedSettings &owed = owedSettings();
    QMutexLocker lock(&owed.mutex);
    const auto found = owed.files.constFind(path);
    return found == owed.files.constEnd() ? 0 : found->changes.back().number;
}

// The file holds the owed changes up to upTo now (or one it refuses for
// what it holds: never to be written): they are owed no more.
void settleOwed(const QString &path, quint64 upTo)
{
    if (upTo == 0)
        return;
    OwedSettings &owed = owedSettings();
    QMutexLocker lock(&owed.mutex);
    const auto found = owed.files.find(path);
    if (found == owed.files.end())
        return;
    auto &changes = found->changes;
    changes.erase(changes.begin(),
                  std::find_if(changes.begin(), changes.end(),
                               [upTo](const OwedSettings::Change &c) { return c.number > upTo; }));
    if (changes.empty()) {
        qCInfo(lcCommon).noquote() << QStringLiteral(
                                          "%1 is saved with the changes its failed saves kept (%2)")
                                          .arg(path, found->failure);
        owed.files.erase(found);
    }
}

// The file as a reader of this process sees it: with the changes still owed
// to it made on doc (on a copy first when doc is shared with the cache).
void withOwedChanges(const QString &path, QDomDocument &doc, bool shared)
{
    std::vector<OwedSettings::Change> changes;
    {
        OwedSettings &owed = owedSettings();
        QMutexLocker lock(&owed.mutex);
        const auto found = owed.files.constFind(path);
        if (found == owed.files.constEnd())
            return;
        changes = found->changes;
    }
    if (shared)
        doc = doc.cloneNode(true).toDocument();
    for (const OwedSettings::Change &c : changes)
        c.change(doc);
}

// Finds, and when `change` is set mends, what no file can hold below node:
// elements and attributes whose names cannot be held are dropped, and
// `dropped` names them; values and texts with characters XML cannot carry
// are escaped (ValueEscape), to read back as they were given. Returns how
// many there were.
int makeHoldable(QDomNode node, bool change, QStringList *dropped)
{
    int found = 0;
    for (QDomNode n = node.firstChild(); !n.isNull();) {
        const QDomNode next = n.nextSibling();
        if (n.isElement()) {
            QDomElement e = n.toElement();
            if (!StateFile::isXmlName(e.tagName())) {
                ++found;
                if (change) {
                    *dropped << QStringLiteral("the element \"%1\"")
                                    .arg(QString::fromLatin1(e.tagName().toUtf8().toPercentEncoding()));
                    node.removeChild(n);
                }
                n = next;
                continue;
            }
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = attributes.size() - 1; i >= 0; --i) {
                QDomAttr a = attributes.item(i).toAttr();
                if (!StateFile::isXmlName(a.name())) {
                    ++found;
                    if (change) {
                        *dropped << QStringLiteral("the attribute \"%1\"")
                                        .arg(QString::fromLatin1(a.name().toUtf8().toPercentEncoding()));
                        e.removeAttributeNode(a);
                    }
                } else if (ValueEscape::needed(a.value())) {
                    ++found;
                    if (change)
                        a.setValue(ValueEscape::escaped(a.value()));
                }
            }
            found += makeHoldable(n, change, dropped);
        } else if (n.isCharacterData()) {
            QDomCharacterData text = n.toCharacterData();
            if (ValueEscape::needed(text.data())) {
                ++found;
                if (change)
                    text.setData(ValueEscape::escaped(text.data()));
            }
        }
        n = next;
    }
    return found;
}

// What below node a reader would refuse to take back: a value or a text
// longer than StateFile::kMaxValueChars; empty when there is none.
QString overLongValueIn(const QDomNode &node)
{
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            const QDomNamedNodeMap attributes = n.attributes();
            for (int i = 0; i < attributes.size(); ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                if (a.value().size() > StateFile::kMaxValueChars)
                    return QStringLiteral("the value of \"%1\" of \"%2\" is %3 characters long")
                        .arg(a.name(), n.nodeName())
                        .arg(a.value().size());
            }
            const QString below = overLongValueIn(n);
            if (!below.isEmpty())
                return below;
        } else if (n.isCharacterData() && n.toCharacterData().length() > StateFile::kMaxValueChars) {
            return QStringLiteral("a text is %1 characters long").arg(n.toCharacterData().length());
        }
    }
    return QString();
}

// The values and texts below node as they were given: what the file holds
// escaped (makeHoldable) read back.
void unescapeValues(QDomNode node)
{
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            const QDomNamedNodeMap attributes = n.attributes();
            for (int i = 0; i < attributes.size(); ++i) {
                QDomAttr a = attributes.item(i).toAttr();
                if (a.value().contains(QChar(ValueEscape::kIntroducer)))
                    a.setValue(ValueEscape::unescaped(a.value()));
            }
            unescapeValues(n);
        } else if (n.isCharacterData()) {
            QDomCharacterData text = n.toCharacterData();
            if (text.data().contains(QChar(ValueEscape::kIntroducer)))
                text.setData(ValueEscape::unescaped(text.data()));
        }
    }
}

// Parses through the stream reader, as StateFile::check reads the file: by
// its byte order mark or declaration, and character references beyond
// U+FFFF as what they name (the DOM's own parser keeps only their lower
// sixteen bits). Values are read as they were given (unescapeValues).
bool parseDocument(const QByteArray &bytes, QDomDocument &doc, QString *reason = nullptr)
{
    QXmlStreamReader reader(bytes);
    // As StateFile::check reads it: a prefix is part of the name.
    reader.setNamespaceProcessing(false);
    QDomDocument parsed;
    QString error;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(&reader, false, &error, &line, &column)) {
        if (reason)
            *reason = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error);
        return false;
    }
    unescapeValues(parsed);
    doc = parsed;
    return true;
}

// The document's bytes as the store writes them: UTF-8, indent 4. A
// declaration read with it now says UTF-8 (as it stood, it could name
// another encoding, and the DOM writes characters that one lacks as
// references to UTF-16 halves).
QByteArray serialized(const QDomDocument &doc)
{
    const QDomNode first = doc.firstChild();
    static const QRegularExpression kUtf8(
        QStringLiteral(R"(^version\s*=\s*(["'])1\.0\1\s+encoding\s*=\s*(["'])UTF-8\2$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml")
        || kUtf8.match(first.nodeValue().trimmed()).hasMatch())
        return doc.toByteArray(4);
    QDomDocument copy = doc.cloneNode(true).toDocument();
    copy.firstChild().toProcessingInstruction().setData(QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    return copy.toByteArray(4);
}

} // namespace

QDomElement QVideoSettingXml::ensureRoot(QDomDocument &doc)
{
    QDomElement root = doc.documentElement();
    if (root.isNull()) {
        root = doc.createElement(QVideoSettingXml::rootElementName());
        doc.appendChild(root);
    }
    return root;
}

const QString &QVideoSettingXml::rootElementName()
{
    static const QString name = QStringLiteral("ROOTITEM");
    return name;
}

QString QVideoSettingXml::appDataFile(const QString &name)
{
    return QIAnyUtil::getAppDataPath() + QLatin1Char('/') + name;
}

QString QVideoSettingXml::preferencesFilePath()
{
    return appDataFile(QStringLiteral("AudioDefaultSetting.xml"));
}

QString QVideoSettingXml::defaultFormatFilePath()
{
    return appDataFile(QStringLiteral("AudioDefaultFormatSetting.xml"));
}

QString QVideoSettingXml::playListFilePath()
{
    return appDataFile(QStringLiteral("CustomedLists.xml"));
}

QString QVideoSettingXml::digestFilePath()
{
    return appDataFile(QStringLiteral("ConvertedMd5.xml"));
}

QString QVideoSettingXml::catalogueFilePath()
{
    return QIAnyUtil::getResourcePath() + QStringLiteral("/AudioSetting.xml");
}

QString QVideoSettingXml::historyFilePath()
{
    return appDataFile(QStringLiteral("History.xml"));
}

QDomDocument QVideoSettingXml::newDocument()
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(rootElementName()));
    return doc;
}

qint64 QVideoSettingXml::maxBytesOf(const QString &path)
{
    return path == historyFilePath() ? StateFile::kMaxHistoryBytes : StateFile::kMaxBytes;
}

QString QVideoSettingXml::entryTagOf(const QString &path)
{
    if (path == historyFilePath())
        return QStringLiteral("Path_item");
    if (path == playListFilePath())
        return QStringLiteral("List_name");
    return QString();
}

QByteArray QVideoSettingXml::salvageOf(const QString &path, const QByteArray &bytes, int *kept)
{
    *kept = 0;
    return bytes.isEmpty() ? QByteArray()
                           : StateFile::salvage(bytes, entryTagOf(path), StateFile::kMaxDepth, kept);
}

bool QVideoSettingXml::setAside(const QString &path, const QByteArray &bytes, const QString &reason,
                                QDomDocument &doc)
{
    int kept = 0;
    const QByteArray salvaged = salvageOf(path, bytes, &kept);
    // What could be read from the damaged file replaces it; else an empty
    // document (an empty file would not be well-formed).
    QDomDocument recovered;
    if (salvaged.isEmpty() || !parseDocument(salvaged, recovered)
        || !recovered.documentElement().hasChildNodes())
        recovered = newDocument();
    // The damaged file is kept before its replacement is written over it.
    StateFileAside aside(path, reason);
    if (!aside.isKept() || !saveDocument(path, recovered, [&aside](int) { aside.written(); }))
        return false;
    aside.done(kept);
    doc = recovered;
    return true;
}

bool QVideoSettingXml::readShared(const QString &path, QDomDocument &doc)
{
    const StateFile::Signature before = StateFile::signature(path);
    DocumentCache &cache = documentCache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto found = cache.files.constFind(path);
        if (found != cache.files.constEnd() && found->signature == before
            && StateFile::signatureTrusted(before, found->readAtNs)) {
            doc = found->doc;
            return true;
        }
    }
    const StateFile::Reading reading = StateFile::read(path, maxBytesOf(path));
    // A damaged file is set aside and replaced under the lock of the running
    // copies, after it is read again: another copy may have mended it.
    const auto repairLocked = [&]() -> std::optional<bool> {
        if (StateFileLock::heldHere(path))
            return std::nullopt;
        const StateFileLocker lock(path);
        return lockedToSave(path, lock) && readShared(path, doc);
    };
    switch (reading.status) {
    case StateFile::Status::Missing:
        forgetDocument(path);
        return false;
    case StateFile::Status::Unopenable:
        forgetDocument(path);
        qCWarning(lcCommon) << "Cannot read" << path << reading.reason;
        return false;
    case StateFile::Status::Refused:
        if (const std::optional<bool> repaired = repairLocked())
            return *repaired;
        return setAside(path, QByteArray(), reading.reason, doc);
    case StateFile::Status::Read: {
        {
            QMutexLocker lock(&cache.mutex);
            const auto found = cache.files.find(path);
            if (found != cache.files.end() && found->bytes == reading.bytes) {
                found->signature = before;
                found->readAtNs = StateFile::nowNs();
                doc = found->doc;
                return true;
            }
        }
        QString reason;
        if (reading.bytes.trimmed().isEmpty()) {
            // The program never writes an empty history: one is what a crash
            // right after truncating leaves.
            if (path == historyFilePath())
                reason = reading.bytes.isEmpty() ? QStringLiteral("the file is empty")
                                                 : QStringLiteral("the file holds nothing but blanks");
            else
                doc = newDocument();
        } else if (StateFile::check(reading.bytes, StateFile::kMaxDepth, &reason,
                                    StateFile::Between::BlanksOnly)) {
            if (parseDocument(reading.bytes, doc, &reason))
                ensureRoot(doc);
        }
        if (reason.isEmpty()) {
            QMutexLocker lock(&cache.mutex);
            cache.files.insert(path, {before, StateFile::nowNs(), reading.bytes, doc});
            return true;
        }
        if (const std::optional<bool> repaired = repairLocked())
            return *repaired;
        return setAside(path, reading.bytes, reason, doc);
    }
    }
    return false;
}

bool QVideoSettingXml::isValidFile(const QString &path, QDomDocument &doc)
{
    QDomDocument shared;
    if (!readShared(path, shared))
        return false;
    // The caller may change its document; the shared one stays as read.
    doc = shared.cloneNode(true).toDocument();
    withOwedChanges(path, doc, false);
    return true;
}

bool QVideoSettingXml::writeFileAtomically(const QString &path, const QByteArray &bytes,
                                           const std::function<void(int fd)> &beforeCommit, QString *reason)
{
    return writeFileAtomically(
        path, [&bytes](const std::function<bool(const QByteArray &)> &write) { return write(bytes); }, reason,
        beforeCommit);
}

bool QVideoSettingXml::lockedToSave(const QString &path, const StateFileLocker &lock)
{
    if (!lock.replaced().isEmpty())
        qCWarning(lcCommon).noquote() << QStringLiteral("%1 was %2; a lock file replaces it")
                                             .arg(StateFileLock::lockPathOf(path), lock.replaced());
    if (lock.isLocked())
        return true;
    qCWarning(lcCommon).noquote() << QStringLiteral("%1 is not saved: %2").arg(path, lock.errorString());
    return false;
}

bool QVideoSettingXml::writeFileAtomically(const QString &path, const FileProducer &produce, QString *reason,
                                           const std::function<void(int fd)> &beforeCommit)
{
    // A link to nothing would be written through, making a file where it
    // points: what is there goes, as for the log, not what it points to.
    const QByteArray name = QFile::encodeName(path);
    struct stat there;
    if (::lstat(name.constData(), &there) == 0 && S_ISLNK(there.st_mode) && !QFileInfo::exists(path)) {
        const QString target = QFileInfo(path).symLinkTarget();
        if (::unlink(name.constData()) == 0)
            qCWarning(lcCommon).noquote()
                << QStringLiteral("%1 was a symbolic link to nothing (%2); a new file replaces it")
                       .arg(path, target);
    }
    QSaveFile file(path);
    const auto fail = [&](const QString &what) {
        const QString why = QStringLiteral("%1 (%2)").arg(what, file.errorString());
        qCWarning(lcCommon).noquote() << path << why;
        if (reason)
            *reason = why;
        return false;
    };
    // Unbuffered: a buffered flush that writes only part of the bytes (full
    // disk, size limit) is not reported by QSaveFile and would be committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot be opened for writing"));
    bool writeFailed = false;
    const bool written = produce([&file, &writeFailed](const QByteArray &bytes) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                writeFailed = true;
                return false;
            }
            done += n;
        }
        return true;
    });
    if (!written) {
        // The producer may have said why it gave up.
        if (!writeFailed && reason && !reason->isEmpty())
            qCWarning(lcCommon).noquote() << path << *reason;
        else
            fail(writeFailed ? QStringLiteral("cannot be written") : QStringLiteral("was not completed"));
        file.cancelWriting();
        return false;
    }
    if (beforeCommit)
        beforeCommit(file.handle());
    if (!file.commit())
        return fail(QStringLiteral("cannot be saved"));
    return true;
}

bool QVideoSettingXml::SaveXml(const QString &path, const QDomDocument &doc)
{
    return saveDocument(path, doc);
}

bool QVideoSettingXml::saveDocument(const QString &path, const QDomDocument &doc,
                                    const std::function<void(int fd)> &beforeCommit, QString *notWritten)
{
    forgetDocument(path);
    // The DOM writes names and characters as it is given them, even those
    // no reader takes back: values are escaped, names left out and said so.
    QDomDocument holdable = doc;
    if (makeHoldable(doc, false, nullptr) > 0) {
        holdable = doc.cloneNode(true).toDocument();
        QStringList dropped;
        makeHoldable(holdable, true, &dropped);
        if (!dropped.isEmpty())
            qCWarning(lcCommon).noquote()
                << path << "cannot hold, and is saved without:" << dropped.join(QStringLiteral("; "));
    }
    // What a reader would refuse is never written: the file stays as it was.
    const QString tooLong = overLongValueIn(holdable);
    if (!tooLong.isEmpty()) {
        qCWarning(lcCommon).noquote()
            << QStringLiteral("%1 is not saved: %2, more than the %3 a reader takes back")
                   .arg(path, tooLong)
                   .arg(StateFile::kMaxValueChars);
        return false;
    }
    // toByteArray writes UTF-8 and adds no declaration of its own.
    const QByteArray bytes = serialized(holdable);
    if (bytes.size() > maxBytesOf(path)) {
        qCWarning(lcCommon).noquote()
            << QStringLiteral(
                   "%1 is not saved: it would be %2 bytes, more than the %3 the program reads back")
                   .arg(path)
                   .arg(bytes.size())
                   .arg(maxBytesOf(path));
        return false;
    }
    return writeFileAtomically(path, bytes, beforeCommit, notWritten);
}

bool QVideoSettingXml::loadOrCreate(const QString &path, QDomDocument &doc)
{
    if (!QFileInfo::exists(path)) {
        doc = newDocument();
        withOwedChanges(path, doc, false);
        return true;
    }
    return isValidFile(path, doc);
}

bool QVideoSettingXml::loadExisting(const QString &path, QDomDocument &doc)
{
    // A file whose first save is owed is there for this process.
    if (!QFileInfo::exists(path))
        return lastOwed(path) != 0 && loadOrCreate(path, doc);
    return isValidFile(path, doc);
}

bool QVideoSettingXml::loadReadOnly(const QString &path, QDomDocument &doc)
{
    const StateFile::Reading reading = StateFile::read(path, StateFile::kMaxBytes);
    if (reading.status != StateFile::Status::Read) {
        if (reading.status != StateFile::Status::Missing)
            qCWarning(lcCommon).noquote() << QStringLiteral("%1 cannot be read: %2").arg(path, reading.reason);
        return false;
    }
    QString reason;
    if (!StateFile::check(reading.bytes, StateFile::kMaxDepth, &reason)) {
        qCWarning(lcCommon).noquote() << QStringLiteral("%1 does not parse (%2)").arg(path, reason);
        return false;
    }
    if (!parseDocument(reading.bytes, doc))
        return false;
    return !doc.documentElement().isNull();
}

QString QVideoSettingXml::GetItemValue(const QString &group, const QString &key,
                                       const QString &defaultValue, const QString &file)
{
    return getItemValues(group, {{key, defaultValue}}, file).constFirst();
}

bool QVideoSettingXml::SetItemValue(const QString &group, const QString &key,
                                    const QString &value, const QString &file)
{
    return setItemValues(group, {{key, value}}, file);
}

bool QVideoSettingXml::changeXml(const QString &path, bool createMissing, const XmlChange &change)
{
    const StateFileLocker lock(path);
    if (!lockedToSave(path, lock))
        return false;
    // Read with the changes owed to it, which change only under this lock.
    const quint64 owed = lastOwed(path);
    QDomDocument doc;
    if (!(createMissing ? loadOrCreate(path, doc) : loadExisting(path, doc)))
        return false;
    switch (change(doc)) {
    case XmlEdit::Save:
        break;
    case XmlEdit::Keep:
        return true;
    case XmlEdit::Refuse:
        return false;
    }
    QString notWritten;
    if (saveDocument(path, doc, {}, &notWritten)) {
        settleOwed(path, owed);
        return true;
    }
    // The history's own writer keeps what it could not write.
    if (!notWritten.isEmpty() && path != historyFilePath())
        owe(path, change, notWritten);
    return false;
}

void QVideoSettingXml::owe(const QString &path, const XmlChange &change, const QString &reason)
{
    OwedSettings &owed = owedSettings();
    bool first = false;
    {
        QMutexLocker lock(&owed.mutex);
        OwedSettings::File &file = owed.files[path];
        first = file.changes.empty();
        file.changes.push_back({++owed.last, [change](QDomDocument &doc) { change(doc); }});
        file.failure = reason;
    }
    qCWarning(lcCommon).noquote() << path << "keeps the change in memory until it can be saved";
    if (first)
        HistoryWriter::instance().owe(path, [path](QString *why) { return saveOwed(path, why); });
}

bool QVideoSettingXml::saveOwed(const QString &path, QString *reason)
{
    const StateFileLocker lock(path);
    if (!lockedToSave(path, lock)) {
        *reason = lock.errorString();
        return false;
    }
    const quint64 owed = lastOwed(path);
    if (owed == 0)
        return true;
    QDomDocument doc;
    if (!loadOrCreate(path, doc)) {
        *reason = QStringLiteral("cannot be read");
        return false;
    }
    QString notWritten;
    if (!saveDocument(path, doc, {}, &notWritten) && !notWritten.isEmpty()) {
        *reason = notWritten;
        OwedSettings &settings = owedSettings();
        QMutexLocker held(&settings.mutex);
        settings.files[path].failure = notWritten;
        return false;
    }
    settleOwed(path, owed);
    return true;
}

QStringList QVideoSettingXml::unsavedSettings()
{
    QStringList unsaved;
    OwedSettings &owed = owedSettings();
    QMutexLocker lock(&owed.mutex);
    for (auto it = owed.files.cbegin(); it != owed.files.cend(); ++it)
        unsaved << QStringLiteral("%1 %2").arg(it.key(), it->failure);
    unsaved.sort();
    return unsaved;
}

bool QVideoSettingXml::setItemValues(const QString &group, const QList<QPair<QString, QString>> &values,
                                     const QString &file)
{
    return changeXml(file.isEmpty() ? preferencesFilePath() : file, true, [group, values](QDomDocument &doc) {
        QDomElement root = ensureRoot(doc);
        QDomElement groupElement = root.firstChildElement(group);
        bool changed = groupElement.isNull();
        if (changed) {
            groupElement = doc.createElement(group);
            root.appendChild(groupElement);
        }
        for (const auto &value : values) {
            if (groupElement.hasAttribute(value.first) && groupElement.attribute(value.first) == value.second)
                continue;
            groupElement.setAttribute(value.first, value.second);
            changed = true;
        }
        // Values already stored leave the file alone: the program sets some
        // at every start, on the GUI thread, and a write waits for the disk.
        return changed ? XmlEdit::Save : XmlEdit::Keep;
    });
}

QList<QString> QVideoSettingXml::getItemValues(const QString &group,
                                               const QList<QPair<QString, QString>> &keysAndDefaults,
                                               const QString &file)
{
    QList<QString> results;
    for (const auto &pair : keysAndDefaults)
        results << pair.second;
    const QString path = file.isEmpty() ? preferencesFilePath() : file;
    QDomDocument doc;
    if (QFileInfo::exists(path)) {
        if (!readShared(path, doc))
            return results;
        withOwedChanges(path, doc, true);
        const QDomElement groupElement = doc.documentElement().firstChildElement(group);
        if (!groupElement.isNull()) {
            // A read that finds everything in place leaves the file alone.
            for (int i = 0; i < keysAndDefaults.size(); ++i) {
                const QString stored = groupElement.attribute(keysAndDefaults.at(i).first);
                if (!stored.isEmpty())
                    results[i] = stored;
            }
            return results;
        }
    }
    // The group is made, unless another copy made it meanwhile.
    changeXml(path, true, [group](QDomDocument &changed) {
        QDomElement root = ensureRoot(changed);
        if (!root.firstChildElement(group).isNull())
            return XmlEdit::Keep;
        root.appendChild(changed.createElement(group));
        return XmlEdit::Save;
    });
    return results;
}

QString QVideoSettingXml::readStoringDefault(const QString &group, const QString &key,
                                             const QString &defaultValue, const QString &file)
{
    const QString path = file.isEmpty() ? preferencesFilePath() : file;
    changeXml(path, true, [group, key, defaultValue](QDomDocument &doc) {
        QDomElement root = ensureRoot(doc);
        QDomElement groupElement = root.firstChildElement(group);
        if (groupElement.isNull()) {
            groupElement = doc.createElement(group);
            groupElement.setAttribute(key, defaultValue);
            root.appendChild(groupElement);
        } else if (groupElement.attribute(key).isEmpty()) {
            groupElement.setAttribute(key, defaultValue);
        }
        return XmlEdit::Save;
    });
    // Read back as stored (or as owed): the change may run again later, so
    // it hands nothing out.
    return getItemValues(group, {{key, defaultValue}}, path).constFirst();
}

QString QVideoSettingXml::getCaptureImgSuffix()
{
    return readStoringDefault(QStringLiteral("Screenshots"), QStringLiteral("IMG_SUFFIX"),
                              QStringLiteral("JPEG"));
}

bool QVideoSettingXml::setCaptureImgSuffix(const QString &suffix)
{
    return SetItemValue(QStringLiteral("Screenshots"), QStringLiteral("IMG_SUFFIX"), suffix);
}

QString QVideoSettingXml::getCaptrueImaSavePath()
{
    qCDebug(lcCommon) << preferencesFilePath();
    const QString documents = QIAnyUtil::getDocumentPath();
    QString folder = documents + QStringLiteral("/Screenshots/");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        folder = documents;
    return readStoringDefault(QStringLiteral("Screenshots"), QStringLiteral("IMG_Folder"), folder);
}

bool QVideoSettingXml::setCaptrueImaPath(const QString &folder)
{
    return SetItemValue(QStringLiteral("Screenshots"), QStringLiteral("IMG_Folder"), folder);
}
