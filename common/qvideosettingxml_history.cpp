// History file: one "Path_item" per recording, its "CONVERTED_INFO_" element
// first, then one "List_name" element per playlist. Children are addressed by
// position; element names matter only when an element is created. Reading
// goes through a stream parser so that large libraries load quickly; changes
// go through the document and are saved atomically.
#include "common/qvideosettingxml.h"

#include "common/commonlog.h"
#include "common/heapwarm.h"
#include "common/historydocument.h"
#include "common/historywriter.h"
#include "common/statefile.h"
#include "common/statefileaside.h"
#include "common/statefilelock.h"
#include "common/statefilewatch.h"
#include "common/valueescape.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Name = HistoryDocument::Name;

const QString &nameOf(Name name)
{
    return HistoryDocument::nameText(name);
}

// The parsed form of the file as last read or written, reused while the
// file on disk is unchanged (see StateFile::signatureTrusted). Where the
// signature alone cannot tell (a write within the file system's time
// granularity), the watch of the file this process wrote does, else the
// digest of the bytes; no copy of the bytes is kept.
struct ParsedHistory
{
    QMutex mutex;
    QString path;
    StateFile::Signature signature;
    qint64 readAtNs = 0;
    QByteArray digest;  // empty: the signature was trusted when read
    // The file this process wrote last, watched from before it took its
    // name: while nothing touched it, it holds what was written.
    StateFileWatch watch;
    HistoryDocument doc;
    bool valid = false;
    // Saves are counted; the one counted last is the history.
    quint64 generation = 0;
    // The changes of this process not yet in the file, oldest first: the
    // document is the file as this process last read or wrote it (the
    // signature above; unknown when baseKnown is not set) with these
    // applied. The writer applies them again to what another copy of the
    // program wrote since.
    struct Pending
    {
        quint64 generation;
        std::function<bool(HistoryDocument &)> change;
    };
    std::vector<Pending> pending;
    bool baseKnown = false;
    // The running copies' count of saves (common/statefilelock.h) when this
    // process last wrote the file; 0 when not known (since read anew).
    quint64 saveCount = 0;
    // The document is newer than the file: a save is on its way or failed.
    // Until it is written, the document is the history and the file is not
    // looked at.
    bool unwritten = false;
    // The history writer's ticket of the last save.
    quint64 ticket = 0;
    // Why the last write failed, while its changes are still unwritten.
    QString failure;
    // Those told of another copy's changes (QVideoSettingXml::followHistory).
    // While there are any, the history in memory is what the program shows:
    // the file is read again only on the writer's thread.
    struct Follower
    {
        QObject *context;
        std::function<void(const QStringList &)> changed;
        std::function<void()> lost;
    };
    std::vector<Follower> followers;
    // Why a change was refused since the last write that succeeded: the
    // file could not be read (a folder at its path); told once.
    QString refused;
    bool refusalTold = false;
};

// Tells the bytes another writer left apart from ours, not an attacker's:
// the quickest digest Qt has.
constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Md4;

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, kDigest);
}

// A history is read a megabyte at a time.
constexpr int kPieceBytes = 1 << 20;

// The digest of the file's bytes, read a piece at a time: a large history
// is not held a second time. Empty when it cannot be read.
QByteArray digestOfFile(const QString &file)
{
    StateFile::PieceReader pieces(file, StateFile::kMaxHistoryBytes);
    if (pieces.opening().status != StateFile::Status::Read)
        return QByteArray();
    QCryptographicHash sum(kDigest);
    QByteArray piece;
    while (pieces.next(piece, kPieceBytes)) {
        sum.addData(piece);
        piece.resize(0);
    }
    return pieces.failed() ? QByteArray() : sum.result();
}

// How a parse of the file a piece at a time ended. Whole: it is to be read
// whole, which tells why it cannot be taken (missing, refused, unreadable,
// blank or damaged; or a read failed) and salvages what it can.
enum class PieceParse { Parsed, Stopped, Whole };

// Parses the file a piece at a time, so that it is never held whole beside
// its parsed form: the store's own plain form by the quick reader, any
// other by the stream reader, which reads it again from its start. digest,
// when given, gets the digest of the bytes parsed.
PieceParse parseInPieces(const QString &file, HistoryDocument &parsed, const std::function<bool()> &goOn,
                         QByteArray *digest)
{
    for (const bool plain : {true, false}) {
        StateFile::PieceReader pieces(file, StateFile::kMaxHistoryBytes);
        if (pieces.opening().status != StateFile::Status::Read)
            return PieceParse::Whole;
        // The parsed form and the rows made from it on this thread take
        // about four fifths of the file's size.
        if (plain)
            HeapWarm::map(std::size_t(pieces.size()) / 5 * 4);
        QCryptographicHash sum(kDigest);
        const HistoryDocument::More more = [&pieces, &sum, digest](QByteArray &into) {
            const int at = into.size();
            const bool drawn = pieces.next(into, kPieceBytes);
            if (digest)
                sum.addData(into.constData() + at, into.size() - at);
            return drawn;
        };
        QString reason;
        if (plain) {
            const HistoryDocument::Outcome outcome = parsed.parsePieces(more, goOn);
            if (outcome == HistoryDocument::Outcome::Stopped)
                return PieceParse::Stopped;
            if (outcome == HistoryDocument::Outcome::Declined && !pieces.failed())
                continue; // not as the store writes it, or damaged
        } else if (!parsed.parseStream(more, &reason, goOn) && reason.isEmpty() && !pieces.failed()) {
            return PieceParse::Stopped;
        } else if (!reason.isEmpty()) {
            // Damaged: what can be read of it is kept from a whole reading.
            qCInfo(lcCommon).noquote() << "History:" << file << "is read whole:" << reason;
            return PieceParse::Whole;
        }
        if (pieces.failed()) {
            qCInfo(lcCommon) << "History:" << file << "is read whole: reading it in pieces failed";
            return PieceParse::Whole;
        }
        if (digest)
            *digest = sum.result();
        return PieceParse::Parsed;
    }
    return PieceParse::Whole;
}

ParsedHistory &parsedHistory()
{
    static ParsedHistory cache;
    return cache;
}

// The file, whose signature is now, still holds what was read or written of
// it when it had the signature base, as far as that is told without reading
// it: the signature is trusted since readAtNs, or the file is the one this
// process wrote, untouched since.
bool knownUnchanged(const StateFile::Signature &now, const StateFile::Signature &base, qint64 readAtNs)
{
    return now == base
           && (StateFile::signatureTrusted(now, readAtNs)
               || parsedHistory().watch.untouched(quint64(now.inode)));
}

// The texts of the records read in one pass: a value equal to the last one
// read for the same attribute shares its text (a folder, a format, a genre,
// a playlist), so that a large history's records are not each a copy.
class SharedTexts
{
public:
    QString text(Name field, HistoryDocument::Text value)
    {
        // An empty value reads as empty, not as the null text of a field not yet read.
        if (value.size == 0)
            return value.toString();
        Last &last = m_last[int(field)];
        if (!(last.bytes == value)) {
            last.bytes = value;
            last.text = value.toString();
        }
        return last.text;
    }

private:
    struct Last
    {
        HistoryDocument::Text bytes; // inside an entry the pass still holds
        QString text;
    };
    Last m_last[HistoryDocument::kNameCount];
};

// The path of a record as the file system names it. A path another copy of
// the program stored with backslashes for separators names its file with
// slashes, when only that file is there; a name that holds a backslash (a
// folder "AC\DC") is the file's own.
QString pathOnDisk(const QString &stored)
{
    if (!stored.contains(QLatin1Char('\\')))
        return stored;
    const QString slashes = HistoryDocument::normalisedPath(stored);
    return QFileInfo::exists(stored) || !QFileInfo::exists(slashes) ? stored : slashes;
}

// The entries that hold the record of the file at path: those of the path
// itself and those whose stored path names it with backslashes (pathOnDisk),
// in file order. A file listed twice has each of its entries changed or
// removed, not only its first.
QVector<int> entriesOf(const HistoryDocument &doc, const QString &path)
{
    QVector<int> found = doc.findEntries(path, false);
    if (path.contains(QLatin1Char('\\')))
        return found;
    bool more = false;
    for (const int index : doc.findEntries(path, true)) {
        if (found.contains(index))
            continue;
        const QString stored = doc.entries().at(index).attribute(nameOf(Name::ConvertedPath));
        if (pathOnDisk(stored) == path) {
            found.append(index);
            more = true;
        }
    }
    if (more)
        std::sort(found.begin(), found.end());
    return found;
}

// Each entry of the file at path through edit (true when it changed the
// entry), only those it changed written back; true when one was.
bool editEachEntry(HistoryDocument &doc, const QString &path,
                   const std::function<bool(HistoryDocument::Element &entry)> &edit)
{
    bool changed = false;
    for (const int index : entriesOf(doc, path)) {
        HistoryDocument::Element entry = doc.entries().at(index).element();
        if (!edit(entry))
            continue;
        doc.replace(index, HistoryDocument::Entry(entry));
        changed = true;
    }
    return changed;
}

// Told of each record unpacked (QVideoSettingXml::setRecordReadHook).
std::atomic<void (*)()> recordReadHook{nullptr};

// The record of one entry of the parsed form, as the stream reader makes it:
// one walk over the entry's attributes, told apart by their names' numbers.
convertedInfo recordOf(const HistoryDocument::Entry &entry, SharedTexts *shared = nullptr)
{
    if (void (*hook)() = recordReadHook.load(std::memory_order_relaxed))
        hook();
    convertedInfo info;
    const int children = entry.childCount();
    for (int n = 1; n < children; ++n)
        info.listNames.append(QString());
    bool pathRead = false;
    int listed = 0; // the last child whose list name was taken
    entry.visitAttributes([&](const HistoryDocument::Attribute &a) {
        auto text = [&] { return shared ? shared->text(a.name, a.value) : a.value.toString(); };
        if (a.element == 0) {
            // The first such attribute is the entry's path.
            if (a.name == Name::ConvertedPath && !pathRead) {
                info.convertedPath = pathOnDisk(a.value.toString());
                pathRead = true;
            }
            return true;
        }
        if (a.element > 1) {
            if (a.element > listed && a.name == Name::ListName) {
                info.listNames[a.element - 2] = text();
                listed = a.element;
            }
            return true;
        }
        switch (a.name) {
        case Name::ImgPath:
            info.imgPath = text();
            break;
        case Name::Resolution:
            info.resolution = text();
            break;
        case Name::Title:
            info.title = text();
            break;
        case Name::Time:
            info.time = text();
            break;
        case Name::Size:
            info.size = text();
            break;
        case Name::CreateTime:
            info.createTime = text();
            break;
        case Name::Format:
            info.format = text();
            break;
        case Name::Extend:
            info.extend = text();
            break;
        case Name::Artist:
            info.artist = text();
            break;
        case Name::Album:
            info.album = text();
            break;
        case Name::Genre:
            info.genre = text();
            break;
        case Name::PreferencePath:
            info.preferencePath = text();
            break;
        case Name::VideoFile:
            info.videoFile = a.value == QLatin1String("Y");
            break;
        case Name::NewFile:
            info.newFile = a.value == QLatin1String("Y");
            break;
        default:
            break;
        }
        return true;
    });
    return info;
}

// Of entries that hold the record of one file (in file order), the one that
// counts: the newest by its create time, else the later in the file.
int newestOf(const HistoryDocument &doc, const QVector<int> &indexes)
{
    int newest = -1;
    QDateTime newestTime;
    for (const int index : indexes) {
        const HistoryDocument::Entry &entry = doc.entries().at(index);
        QDateTime time;
        entry.visitAttributes([&time](const HistoryDocument::Attribute &a) {
            if (a.element != 1 || a.name != Name::CreateTime)
                return true;
            time = QDateTime::fromString(a.value.toString(), QStringLiteral("dd-MM-yyyy hh:mm"));
            return false;
        });
        // A time that cannot be read counts as older than any.
        if (newest < 0 || !newestTime.isValid() || (time.isValid() && time >= newestTime)) {
            newest = index;
            newestTime = time;
        }
    }
    return newest;
}

// The playlists of the record of these entries: the newest one's, then
// those of the others, each once.
QStringList listNamesOf(const HistoryDocument &doc, const QVector<int> &indexes, int newest)
{
    QStringList names = recordOf(doc.entries().at(newest)).listNames;
    for (const int index : indexes) {
        if (index == newest)
            continue;
        for (const QString &name : recordOf(doc.entries().at(index)).listNames)
            if (!names.contains(name))
                names << name;
    }
    return names;
}

// The record of a file held by these entries (one or more, in file order):
// the newest one, in every playlist any of them is in.
// newest, when given, gets the index of the entry that counts.
convertedInfo recordOfEntries(const HistoryDocument &doc, const QVector<int> &indexes, int *newest = nullptr)
{
    const int counts = indexes.size() == 1 ? indexes.first() : newestOf(doc, indexes);
    if (newest)
        *newest = counts;
    convertedInfo info = recordOf(doc.entries().at(counts));
    if (indexes.size() > 1)
        info.listNames = listNamesOf(doc, indexes, counts);
    return info;
}

// The record's texts, each with the name its info element keeps it under,
// in the order they are written.
const std::pair<QString convertedInfo::*, Name> kTextFields[] = {
    {&convertedInfo::imgPath, Name::ImgPath},
    {&convertedInfo::title, Name::Title},
    {&convertedInfo::resolution, Name::Resolution},
    {&convertedInfo::time, Name::Time},
    {&convertedInfo::size, Name::Size},
    {&convertedInfo::createTime, Name::CreateTime},
    {&convertedInfo::format, Name::Format},
    {&convertedInfo::extend, Name::Extend},
    {&convertedInfo::artist, Name::Artist},
    {&convertedInfo::album, Name::Album},
    {&convertedInfo::genre, Name::Genre},
    {&convertedInfo::preferencePath, Name::PreferencePath},
};

// Writes every field of the record into its entry's info element.
void fillInfoElement(HistoryDocument::Element &i, const convertedInfo &info)
{
    for (const auto &[field, name] : kTextFields)
        i.setAttribute(nameOf(name), info.*field);
    i.setAttribute(nameOf(Name::VideoFile), info.videoFile ? QStringLiteral("Y") : QStringLiteral("N"));
    i.setAttribute(nameOf(Name::NewFile), info.newFile ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Fills an entry's info element and its playlist children, one per name
// in order: existing ones are reused, surplus ones removed.
void fillEntry(HistoryDocument::Element &entry, const convertedInfo &info)
{
    if (entry.children.isEmpty()) {
        HistoryDocument::Element infoElement;
        infoElement.name = nameOf(Name::ConvertedInfo);
        entry.children.append(infoElement);
    }
    fillInfoElement(entry.children.first(), info);
    const int names = info.listNames.size();
    for (int n = 0; n < names; ++n) {
        if (n + 1 < entry.children.size()) {
            entry.children[n + 1].setAttribute(nameOf(Name::ListName), info.listNames.at(n));
        } else {
            HistoryDocument::Element list;
            list.name = nameOf(Name::ListElement);
            list.setAttribute(nameOf(Name::ListName), info.listNames.at(n));
            entry.children.append(list);
        }
    }
    entry.children.resize(names + 1);
}

// Adds the entry of info.convertedPath, or makes every entry that holds the
// file's record (entriesOf) hold this one, under the path as given.
void storeRecord(HistoryDocument &doc, const convertedInfo &info)
{
    const QVector<int> indexes = entriesOf(doc, info.convertedPath);
    if (indexes.isEmpty()) {
        HistoryDocument::Element entry;
        entry.name = nameOf(Name::PathItem);
        entry.setAttribute(nameOf(Name::ConvertedPath), info.convertedPath);
        fillEntry(entry, info);
        doc.append(HistoryDocument::Entry(entry));
        return;
    }
    for (const int index : indexes) {
        HistoryDocument::Element entry = doc.entries().at(index).element();
        entry.setAttribute(nameOf(Name::ConvertedPath), info.convertedPath);
        fillEntry(entry, info);
        doc.replace(index, HistoryDocument::Entry(entry));
    }
}

// Makes the entries of one file one: the newest, in every playlist of the
// others; the others go. False when there was one.
bool mergeEntries(HistoryDocument &doc, const QVector<int> &indexes)
{
    if (indexes.size() < 2)
        return false;
    int newest = -1;
    const convertedInfo info = recordOfEntries(doc, indexes, &newest);
    HistoryDocument::Element entry = doc.entries().at(newest).element();
    fillEntry(entry, info);
    doc.replace(newest, HistoryDocument::Entry(entry));
    QVector<int> others = indexes;
    others.removeOne(newest);
    doc.remove(others);
    return true;
}

// A value longer than a reader takes back (StateFile::kMaxValueChars, as
// the file holds it, escaped), logged with what is refused for it.
bool tooLongToRead(const QString &value, const QString &refused)
{
    const int size = ValueEscape::escapedSize(value);
    if (size <= StateFile::kMaxValueChars)
        return false;
    qCWarning(lcCommon).noquote()
        << QStringLiteral("History: %1: a value of %2 characters is longer than the %3 a reader takes back")
               .arg(refused)
               .arg(size)
               .arg(StateFile::kMaxValueChars);
    return true;
}

// The record as the file can hold and give it back: a value longer than a
// reader takes (StateFile::kMaxValueChars, escaped) is cut to that, and the
// log says so. False for a path that long, which names no file.
bool holdable(convertedInfo &info)
{
    constexpr int kMax = StateFile::kMaxValueChars;
    if (tooLongToRead(info.convertedPath, QStringLiteral("a path is not recorded")))
        return false;
    QStringList cut;
    const auto bound = [&cut](QString &value, Name name) {
        const int size = ValueEscape::escapedSize(value);
        if (size <= kMax)
            return;
        cut << QStringLiteral("%1 (%2 characters)").arg(nameOf(name)).arg(size);
        value = ValueEscape::cutEscaped(value, kMax);
    };
    for (const auto &[field, name] : kTextFields)
        bound(info.*field, name);
    for (QString &name : info.listNames)
        bound(name, Name::ListName);
    if (!cut.isEmpty())
        qCWarning(lcCommon).noquote()
            << QStringLiteral("History: the record of %1 keeps the first %2 characters (as the file holds "
                              "them) of %3, as many as a reader takes back")
                   .arg(info.convertedPath)
                   .arg(kMax)
                   .arg(cut.join(QStringLiteral(", ")));
    return true;
}

// The records as the file can hold them (holdable); none when none can be.
QList<convertedInfo> holdable(const QList<convertedInfo> &records)
{
    QList<convertedInfo> kept;
    for (convertedInfo info : records)
        if (holdable(info))
            kept << info;
    return kept;
}

// The file still holds the bytes of the save counted `generation`: the
// cache may trust its signature from now on.
void confirmWritten(const QString &file, quint64 generation, const StateFile::Signature &written,
                    const QByteArray &sum)
{
    const qint64 readAt = StateFile::nowNs();
    if (!StateFile::signatureTrusted(written, readAt) || !(StateFile::signature(file) == written))
        return;
    if (digestOfFile(file) != sum || !(StateFile::signature(file) == written))
        return;
    ParsedHistory &cache = parsedHistory();
    QMutexLocker lock(&cache.mutex);
    if (cache.valid && !cache.unwritten && cache.generation == generation && cache.path == file
        && cache.signature == written)
        cache.readAtNs = readAt;
}

// Keeps a document parsed from the file as the history, unless a save was
// counted while it was parsed (or is still unwritten): that one is newer
// than the file that was read, so it is handed out instead and the parse
// is dropped.
void adoptParsed(const QString &file, quint64 generationAtStart, HistoryDocument &parsed,
                 const StateFile::Signature &signature, qint64 readAtNs, const QByteArray &digest,
                 HistoryDocument &doc, bool fileExists = true)
{
    ParsedHistory &cache = parsedHistory();
    QMutexLocker lock(&cache.mutex);
    if (cache.generation != generationAtStart || cache.unwritten) {
        if (cache.valid && cache.path == file) {
            doc = cache.doc;
            return;
        }
    } else {
        cache.path = file;
        cache.signature = signature;
        cache.readAtNs = readAtNs;
        cache.digest = digest;
        cache.doc = parsed;
        cache.valid = true;
        cache.unwritten = false;
        // A missing file is no base: whatever is found there later is another writer's.
        cache.baseKnown = fileExists;
        cache.saveCount = 0;
    }
    doc = std::move(parsed);
}

// Tells the followers which records another copy of the program changed;
// the mutex is held, so that no follower goes meanwhile (one that goes
// later drops what was posted to it).
void tellFollowers(ParsedHistory &cache, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    for (const ParsedHistory::Follower &f : cache.followers)
        QMetaObject::invokeMethod(
            f.context, [changed = f.changed, paths] { changed(paths); }, Qt::QueuedConnection);
}

// Tells the followers that the file was found damaged or removed and was
// written back with what this process held; the notices say what to tell.
void tellFollowersOfLoss(ParsedHistory &cache)
{
    for (const ParsedHistory::Follower &f : cache.followers)
        if (f.lost)
            QMetaObject::invokeMethod(
                f.context, [lost = f.lost] { lost(); }, Qt::QueuedConnection);
}

// The file still holds what this process last read or wrote of it (the
// base); otherwise another copy of the program wrote it since.
bool unchangedSince(const QString &file, bool baseKnown, const StateFile::Signature &base, qint64 readAtNs,
                    const QByteArray &digest)
{
    const StateFile::Signature now = StateFile::signature(file);
    if (!baseKnown)
        return now.size < 0 && !QFileInfo::exists(file);
    if (now != base)
        return false;
    if (knownUnchanged(now, base, readAtNs))
        return true;
    return !digest.isEmpty() && digestOfFile(file) == digest;
}

} // namespace

bool QVideoSettingXml::loadHistory(HistoryDocument &doc, bool createMissing,
                                   const std::function<bool()> &goOn, QString *unreadable)
{
    const QString file = historyFilePath();
    const StateFile::Signature before = StateFile::signature(file);
    ParsedHistory &cache = parsedHistory();
    bool known = false; // the cache tells this file by its bytes
    QByteArray digestKnown;
    quint64 generation = 0; // the saves counted before the file is read
    {
        QMutexLocker lock(&cache.mutex);
        generation = cache.generation;
        if (cache.valid && cache.path == file
            && (cache.unwritten || knownUnchanged(before, cache.signature, cache.readAtNs))) {
            doc = cache.doc;
            return true;
        }
        // Its bytes are compared with the file's.
        known = cache.valid && cache.path == file && !cache.digest.isEmpty()
                && cache.signature.size == before.size;
        if (known)
            digestKnown = cache.digest;
    }
    // The file is read a piece at a time, never held whole beside its
    // parsed form; only one that cannot be taken so (missing, refused,
    // unreadable, blank or damaged) is read whole below.
    const qint64 startedAt = StateFile::nowNs();
    if (known && digestOfFile(file) == digestKnown) {
        QMutexLocker lock(&cache.mutex);
        if (cache.valid && cache.path == file && cache.digest == digestKnown) {
            // Trusted from the time before it was read, when at all.
            cache.signature = before;
            cache.readAtNs = startedAt;
            doc = cache.doc;
            return true;
        }
    }
    {
        HistoryDocument parsed;
        QByteArray digest;
        // A trusted signature tells every later change; only a file written
        // just now needs its digest to be told apart, and only then are the
        // bytes summed as they are read.
        const bool digestWanted = !StateFile::signatureTrusted(before, startedAt);
        switch (parseInPieces(file, parsed, goOn, digestWanted ? &digest : nullptr)) {
        case PieceParse::Stopped:
            return false;
        case PieceParse::Parsed:
            adoptParsed(file, generation, parsed, before, startedAt, digest, doc);
            return true;
        case PieceParse::Whole:
            break;
        }
    }
    const StateFile::Reading reading = StateFile::read(file, StateFile::kMaxHistoryBytes);
    switch (reading.status) {
    case StateFile::Status::Missing: {
        // No file is an empty history, held like a read one.
        HistoryDocument empty;
        adoptParsed(file, generation, empty, before, startedAt, QByteArray(), doc, false);
        return createMissing;
    }
    case StateFile::Status::Unopenable:
        qCWarning(lcCommon) << "Cannot read" << file << reading.reason;
        if (unreadable)
            *unreadable = reading.reason == QLatin1String("a folder")
                              ? QStringLiteral("is a folder, not a file")
                              : QStringLiteral("cannot be read (%1)").arg(reading.reason);
        return false;
    case StateFile::Status::Refused:
        return repairHistory(file, QByteArray(), reading.reason, doc, createMissing, goOn, unreadable);
    case StateFile::Status::Read: {
        // trimmed() would copy the whole file just to look at it. The program
        // never writes an empty history: one is what a crash right after
        // truncating leaves, damage like any other.
        if (std::all_of(reading.bytes.cbegin(), reading.bytes.cend(), HistoryDocument::isBlank))
            return repairHistory(file, QByteArray(),
                                 reading.bytes.isEmpty()
                                     ? QStringLiteral("the file is empty")
                                     : QStringLiteral("the file holds nothing but blanks"),
                                 doc, createMissing, goOn, unreadable);
        {
            QMutexLocker lock(&cache.mutex);
            if (cache.valid && cache.path == file && !cache.digest.isEmpty()
                && cache.signature.size == reading.bytes.size() && cache.digest == digestOf(reading.bytes)) {
                cache.signature = before;
                cache.readAtNs = StateFile::nowNs();
                doc = cache.doc;
                return true;
            }
        }
        QString reason;
        HistoryDocument parsed;
        const bool read = parsed.parse(reading.bytes, &reason, goOn);
        if (!read && reason.isEmpty())
            return false; // stopped, not damaged
        if (read) {
            const qint64 now = StateFile::nowNs();
            // A trusted signature tells every later change; only a file
            // written just now needs its digest to be told apart.
            const QByteArray digest =
                StateFile::signatureTrusted(before, now) ? QByteArray() : digestOf(reading.bytes);
            adoptParsed(file, generation, parsed, before, now, digest, doc);
            return true;
        }
        return repairHistory(file, reading.bytes, reason, doc, createMissing, goOn, unreadable);
    }
    }
    return false;
}

bool QVideoSettingXml::repairHistory(const QString &file, const QByteArray &bytes, const QString &reason,
                                     HistoryDocument &doc, bool createMissing,
                                     const std::function<bool()> &goOn, QString *unreadable)
{
    // Under the lock of the running copies, after the file is read again
    // under it: another copy may have set it aside and written what it could
    // read of it (and its own records since), which is taken as it is.
    // A set-aside that cannot be made leaves the file as it was, and says
    // why, so that a change refused for it is told.
    const auto notSetAside = [&](const QString &why) {
        if (unreadable)
            *unreadable = QStringLiteral("is damaged (%1) and cannot be set aside (%2)").arg(reason, why);
        return false;
    };
    if (!StateFileLock::heldHere(file)) {
        StateFileLock lock(file);
        if (!lock.lock()) {
            qCWarning(lcCommon).noquote()
                << QStringLiteral("%1 does not parse or is refused (%2) and is not set aside: %3")
                       .arg(file, reason, lock.errorString());
            return notSetAside(lock.errorString());
        }
        return loadHistory(doc, createMissing, goOn, unreadable);
    }
    int kept = 0;
    const QByteArray salvaged = salvageOf(file, bytes, &kept);
    HistoryDocument recovered;
    if (!salvaged.isEmpty() && !recovered.parse(salvaged))
        recovered = HistoryDocument();
    // The damaged file is kept before what could be read of it is written
    // over it (an empty history as a document: an empty file is none).
    StateFileAside aside(file, reason);
    if (!aside.isKept())
        return notSetAside(aside.errorString());
    ParsedHistory &cache = parsedHistory();
    quint64 generation = 0;
    {
        QMutexLocker lock(&cache.mutex);
        generation = cache.generation;
    }
    QByteArray sum;
    QString notWritten;
    if (!writeHistoryFile(file, recovered, &notWritten, &aside, &sum))
        return notSetAside(notWritten);
    const StateFile::Signature signature = StateFile::signature(file);
    StateFileLock held(file);
    if (held.lock())
        held.countSave();
    aside.done(kept);
    adoptParsed(file, generation, recovered, signature, StateFile::nowNs(), sum, doc);
    return true;
}

bool QVideoSettingXml::writeHistoryFile(const QString &file, const HistoryDocument &doc, QString *reason,
                                        const StateFileAside *aside, QByteArray *sum)
{
    // Written as it is made, a piece at a time: a large history is never
    // held twice (as text and as bytes) beside its parsed form.
    ParsedHistory &cache = parsedHistory();
    // A file larger than a reader takes is never written: the next start
    // would refuse it whole.
    QCryptographicHash digest(kDigest);
    qint64 bytes = 0;
    const bool written = writeFileAtomically(
        file,
        [&](const std::function<bool(const QByteArray &)> &write) {
            return doc.serialize([&](const QByteArray &piece) {
                bytes += piece.size();
                if (bytes > StateFile::kMaxHistoryBytes) {
                    if (reason)
                        *reason = QStringLiteral("would be larger than the %1 bytes the program reads back; "
                                                 "the file is left as it was")
                                      .arg(StateFile::kMaxHistoryBytes);
                    return false;
                }
                digest.addData(piece);
                return write(piece);
            });
        },
        reason,
        [&cache, aside](int fd) {
            cache.watch.begin(fd);
            if (aside)
                aside->written();
        });
    *sum = digest.result();
    return written;
}

void QVideoSettingXml::refuseChange(const QString &reason)
{
    const QString file = historyFilePath();
    bool tell = false;
    {
        ParsedHistory &cache = parsedHistory();
        QMutexLocker lock(&cache.mutex);
        cache.refused = reason;
        tell = !cache.refusalTold;
        cache.refusalTold = true;
    }
    // As a write that failed: the window says why, once.
    if (tell)
        emit HistoryWriter::instance().writeFailed(file, reason);
}

QVideoSettingXml::HistoryChange QVideoSettingXml::addingEntriesOf(const HistoryDocument &recovered,
                                                                  const HistoryDocument &remade)
{
    return [recovered, remade](HistoryDocument &doc) {
        if (doc.count() == 0 && remade.count() == 0) {
            doc = recovered;
            return true;
        }
        // What another copy wrote meanwhile stays; of the recovered entries
        // those it lacks are added.
        bool added = false;
        for (const HistoryDocument::Entry &entry : recovered.entries()) {
            const QString path = entry.attribute(nameOf(Name::ConvertedPath));
            if (entry.isEmpty() || doc.findEntry(path, false) >= 0 || remade.findEntry(path, false) >= 0)
                continue;
            doc.append(entry);
            added = true;
        }
        return added;
    };
}

bool QVideoSettingXml::holdHistory(const QString &file, bool createMissing, QString *unreadable)
{
    ParsedHistory &cache = parsedHistory();
    {
        // Followed, the history in memory is the history: what another copy
        // writes is taken in on the writer's thread (followHistory).
        QMutexLocker lock(&cache.mutex);
        if (cache.valid && cache.path == file && !cache.followers.empty())
            return true;
    }
    HistoryDocument doc;
    return loadHistory(doc, createMissing, std::function<bool()>(), unreadable);
}

QVideoSettingXml::HistoryEdit QVideoSettingXml::changeHistory(bool createMissing, const HistoryChange &change)
{
    const QString file = historyFilePath();
    ParsedHistory &cache = parsedHistory();
    for (;;) {
        QString unreadable;
        if (!holdHistory(file, createMissing, &unreadable)) {
            if (!unreadable.isEmpty())
                refuseChange(unreadable);
            return HistoryEdit::Unread;
        }
        QMutexLocker lock(&cache.mutex);
        // Dropped meanwhile (a damaged file set aside): held again.
        if (!cache.valid || cache.path != file)
            continue;
        // Made on the history itself, not on a copy: a change of one record
        // costs the same in a large history as in a small one.
        if (!change(cache.doc))
            return HistoryEdit::Unchanged;
        cache.pending.push_back({++cache.generation, change});
        cache.unwritten = true;
        lock.unlock();
        postHistoryWrite(file);
        return HistoryEdit::Changed;
    }
}

void QVideoSettingXml::postHistoryWrite(const QString &file)
{
    ParsedHistory &cache = parsedHistory();
    // The writer takes the document from the cache: a save still waiting
    // is replaced by this one, which carries both changes.
    const quint64 ticket = HistoryWriter::instance().post(file, [file, &cache](QString *reason) {
        if (writeHistory(file, reason, false))
            return true;
        QMutexLocker failed(&cache.mutex);
        cache.failure = *reason;
        return false;
    });
    QMutexLocker lock(&cache.mutex);
    cache.ticket = qMax(cache.ticket, ticket);
}

void QVideoSettingXml::oweHistoryWrite(const QString &file)
{
    ParsedHistory &cache = parsedHistory();
    {
        QMutexLocker lock(&cache.mutex);
        if (!cache.valid || cache.path != file)
            return;
        // A change that changes nothing: the write it asks for writes the
        // history held.
        cache.pending.push_back({++cache.generation, [](HistoryDocument &) { return false; }});
        cache.unwritten = true;
    }
    postHistoryWrite(file);
}

// What a read of the history under the writer's lock found lost to
// something else: the file damaged (kept aside until it is replaced) or
// removed.
struct QVideoSettingXml::HistoryLoss
{
    std::unique_ptr<StateFileAside> aside;
    bool removed = false;
    bool happened() const { return aside || removed; }
};

bool QVideoSettingXml::readHistoryToMerge(const QString &file, HistoryDocument &doc, QString *reason,
                                          bool hadFile, QByteArray *digest, HistoryLoss &loss)
{
    {
        HistoryDocument parsed;
        QByteArray sum;
        if (parseInPieces(file, parsed, std::function<bool()>(), &sum) == PieceParse::Parsed) {
            doc = std::move(parsed);
            if (digest)
                *digest = sum;
            return true;
        }
    }
    // Missing, unreadable or damaged: read whole, to tell which and keep
    // what can be read.
    const StateFile::Reading reading = StateFile::read(file, StateFile::kMaxHistoryBytes);
    QString damage = reading.reason;
    switch (reading.status) {
    case StateFile::Status::Missing:
        doc = HistoryDocument();
        // No copy of the program removes the file it read or wrote: something else did.
        loss.removed = hadFile;
        return true;
    case StateFile::Status::Unopenable:
        *reason = QStringLiteral("cannot be read to take in another copy's changes (%1)").arg(reading.reason);
        qCWarning(lcCommon).noquote() << file << *reason;
        return false;
    case StateFile::Status::Refused:
        break;
    case StateFile::Status::Read:
        // A blank file is damage here as at a load: set aside like any other.
        if (doc.parse(reading.bytes, &damage)) {
            if (digest)
                *digest = digestOf(reading.bytes);
            return true;
        }
        break;
    }
    // Damaged by someone else: kept aside before anything is written over
    // it, and what could be read of it stays.
    auto aside = std::make_unique<StateFileAside>(file, damage);
    if (!aside->isKept()) {
        *reason =
            QStringLiteral("is damaged (%1) and cannot be kept aside (%2)").arg(damage, aside->errorString());
        return false;
    }
    int kept = 0;
    const QByteArray salvaged = salvageOf(file, reading.bytes, &kept);
    HistoryDocument recovered;
    doc = !salvaged.isEmpty() && recovered.parse(salvaged) ? recovered : HistoryDocument();
    loss.aside = std::move(aside);
    return true;
}

void QVideoSettingXml::postHistoryLook(const QString &file)
{
    // Apart from the writes: a look waiting is replaced by a newer one, and
    // a write waiting takes in what it would find.
    HistoryWriter::instance().post(file + QStringLiteral("#look"), [file](QString *reason) {
        if (!writeHistory(file, reason, true))
            qCWarning(lcCommon).noquote() << "History: another copy's changes cannot be taken in:" << *reason;
        return true;
    });
}

bool QVideoSettingXml::writeHistory(const QString &file, QString *reason, bool lookOnly)
{
    // Another copy of the program saves under the same lock: what it wrote
    // since this process last read or wrote the file is taken in first.
    StateFileLock fileLock(file);
    const bool locked = fileLock.lock();
    if (!fileLock.replaced().isEmpty())
        qCWarning(lcCommon).noquote() << QStringLiteral("%1 was %2; a lock file replaces it")
                                             .arg(StateFileLock::lockPathOf(file), fileLock.replaced());
    if (!locked) {
        // Without it, this copy could undo what another saves.
        *reason = (lookOnly ? QStringLiteral("is not read: %1") : QStringLiteral("is not saved: %1"))
                      .arg(fileLock.errorString());
        qCWarning(lcCommon).noquote() << file << *reason;
        return false;
    }
    ParsedHistory &cache = parsedHistory();
    HistoryDocument doc;
    std::vector<ParsedHistory::Pending> changes;
    quint64 generation = 0;
    bool unchanged = false;
    bool followed = false;
    bool known = false;
    {
        QMutexLocker lock(&cache.mutex);
        if (!cache.valid || cache.path != file)
            return true;
        // A write finds nothing to do when a save before it wrote its
        // changes; a look, when a write is on its way, which takes in what
        // it finds.
        if (lookOnly != cache.pending.empty())
            return true;
        doc = cache.doc;
        changes = cache.pending;
        generation = cache.generation;
        followed = !cache.followers.empty();
        known = cache.baseKnown;
        const StateFile::Signature base = cache.signature;
        const qint64 readAt = cache.readAtNs;
        const QByteArray digest = cache.digest;
        const quint64 savesKnown = cache.saveCount;
        lock.unlock();
        // The copies' count of saves tells at once whether another one
        // saved since this one's write; the file is compared otherwise
        // (read only within its time granularity).
        const quint64 saves = fileLock.saveCount();
        if (known && savesKnown != 0 && saves != 0)
            unchanged = saves == savesKnown && StateFile::signature(file) == base;
        else
            unchanged = unchangedSince(file, known, base, readAt, digest);
    }
    if (lookOnly && unchanged)
        return true;
    // What another copy changed, for those who follow the history.
    QStringList changedPaths;
    const StateFile::Signature seen = StateFile::signature(file);
    const qint64 seenAt = StateFile::nowNs();
    QByteArray seenDigest;
    HistoryLoss loss;
    if (!unchanged) {
        HistoryDocument current;
        if (!readHistoryToMerge(file, current, reason, known, &seenDigest, loss))
            return false;
        if (loss.removed && doc.count() == 0)
            loss.removed = false; // nothing held, nothing lost
        if (loss.happened() && current.count() == 0) {
            // Nothing could be read: the history this copy holds, its
            // changes made, is the file.
            current = doc;
        } else {
            // What something else damaged or removed loses nothing this
            // copy holds: its records the file lacks join it by path, but
            // for those the changes make again themselves (made once more
            // on a record that holds them already, a record stored and then
            // renamed would come twice).
            if (loss.happened()) {
                HistoryDocument remade = current;
                for (const ParsedHistory::Pending &p : changes)
                    p.change(remade);
                addingEntriesOf(doc, remade)(current);
            }
            for (const ParsedHistory::Pending &p : changes)
                p.change(current);
        }
        if (followed) {
            changedPaths = HistoryDocument::changedPaths(doc, current);
            for (QString &path : changedPaths)
                path = pathOnDisk(path);
        }
        doc = std::move(current);
    }
    // A look that found the file damaged or removed writes it back at once,
    // under the same lock.
    if (lookOnly && !loss.happened()) {
        QMutexLocker lock(&cache.mutex);
        if (!cache.valid || cache.path != file)
            return true;
        // Changes made since the snapshot go on what was read.
        for (const ParsedHistory::Pending &p : cache.pending)
            p.change(doc);
        cache.doc = std::move(doc);
        cache.baseKnown = seen.size >= 0;
        cache.signature = seen;
        cache.readAtNs = seenAt;
        cache.digest = StateFile::signatureTrusted(seen, seenAt) ? QByteArray() : seenDigest;
        cache.saveCount = fileLock.isLocked() ? fileLock.saveCount() : 0;
        tellFollowers(cache, changedPaths);
        return true;
    }
    // A failed write leaves the changes pending in memory, owed: the writer
    // tries it again, and the next save carries them too (and a damaged
    // file stays where it was).
    QByteArray sum;
    if (!writeHistoryFile(file, doc, reason, loss.aside.get(), &sum)) {
        // A file a look found damaged or removed holds what this copy holds
        // only once it is written back: that is owed as a change is.
        if (lookOnly)
            oweHistoryWrite(file);
        return false;
    }
    const StateFile::Signature written = StateFile::signature(file);
    const quint64 saves = fileLock.isLocked() ? fileLock.countSave() : 0;
    if (loss.aside) {
        loss.aside->done(doc.count());
    } else if (loss.removed) {
        qCWarning(lcCommon).noquote()
            << QStringLiteral(
                   "%1 was removed while the program ran; the %2 records this copy holds are written back")
                   .arg(file)
                   .arg(doc.count());
        StateFileNotices::add(
            {file, QString(), QStringLiteral("it was removed while the program ran"), doc.count(), true});
    }
    QMutexLocker lock(&cache.mutex);
    if (!cache.valid || cache.path != file)
        return true;
    const auto done = std::find_if(
        cache.pending.begin(), cache.pending.end(),
        [generation](const ParsedHistory::Pending &p) { return p.generation > generation; });
    cache.pending.erase(cache.pending.begin(), done);
    if (!unchanged) {
        // The other copy's changes join the history here, under the changes
        // made since the snapshot.
        for (const ParsedHistory::Pending &p : cache.pending)
            p.change(doc);
        cache.doc = std::move(doc);
        tellFollowers(cache, changedPaths);
        if (loss.happened())
            tellFollowersOfLoss(cache);
    }
    cache.unwritten = !cache.pending.empty();
    cache.failure.clear();
    cache.refused.clear();
    cache.refusalTold = false;
    cache.baseKnown = true;
    cache.saveCount = saves;
    cache.signature = written;
    cache.readAtNs = StateFile::nowNs();
    cache.digest = sum;
    // Within the file system's time granularity only the watch or the
    // bytes tell this file from another writer's. Without the watch the
    // bytes are compared here once it has passed, rather than read again by
    // whoever loads the history next.
    if (!cache.unwritten && !StateFile::signatureTrusted(written, cache.readAtNs)
        && !cache.watch.untouched(quint64(written.inode))) {
        const qint64 wait = StateFile::trustedAfterNs(written) - cache.readAtNs + 1000000;
        HistoryWriter::instance().later(std::chrono::nanoseconds(wait), [file, generation, written, sum] {
            confirmWritten(file, generation, written, sum);
        });
    }
    return true;
}

void QVideoSettingXml::followHistory(QObject *context, std::function<void(const QStringList &)> changed,
                                     std::function<void()> lost)
{
    const QString file = historyFilePath();
    ParsedHistory &cache = parsedHistory();
    {
        QMutexLocker lock(&cache.mutex);
        cache.followers.push_back({context, std::move(changed), std::move(lost)});
    }
    QObject::connect(context, &QObject::destroyed, [context] {
        ParsedHistory &history = parsedHistory();
        QMutexLocker lock(&history.mutex);
        history.followers.erase(
            std::remove_if(history.followers.begin(), history.followers.end(),
                           [context](const ParsedHistory::Follower &f) { return f.context == context; }),
            history.followers.end());
    });
    // Another copy replaces the file (a change of its folder); anyone else
    // may write it in place. Each is looked at on the writer's thread.
    auto *watcher = new QFileSystemWatcher(context);
    watcher->addPath(QFileInfo(file).absolutePath());
    if (QFileInfo::exists(file))
        watcher->addPath(file);
    const auto look = [watcher, file] {
        // A file replaced is another one: watched anew.
        if (!watcher->files().contains(file) && QFileInfo::exists(file))
            watcher->addPath(file);
        postHistoryLook(file);
        // What kept a write from landing (a folder or a link at the file's
        // path, a folder no one could write in) may be gone.
        HistoryWriter::instance().retryWhereChanged();
    };
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, look);
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, look);
    // What changed since the history was read.
    postHistoryLook(file);
}

bool QVideoSettingXml::waitForHistory(QString *reason)
{
    // What is owed is tried once more, whatever its wait: at exit this is
    // the last try.
    HistoryWriter::instance().retryOwed();
    HistoryWriter::instance().waitForIdle();
    // A failed write leaves its changes unwritten until a later one
    // succeeds: what counts is whether the file holds them now.
    ParsedHistory &cache = parsedHistory();
    QMutexLocker lock(&cache.mutex);
    if (!cache.refused.isEmpty()) {
        if (reason)
            *reason = cache.refused;
        return false;
    }
    if (!cache.valid || !cache.unwritten)
        return true;
    if (reason)
        *reason = cache.failure;
    return false;
}

void QVideoSettingXml::whenHistoryWritten(QObject *context, std::function<void(bool, const QString &)> done)
{
    ParsedHistory &cache = parsedHistory();
    quint64 ticket = 0;
    QString file;
    {
        QMutexLocker lock(&cache.mutex);
        ticket = cache.ticket;
        file = cache.path;
    }
    HistoryWriter::instance().whenEnded(file, ticket, context, std::move(done));
}

bool QVideoSettingXml::SaveConvertedInfo(const convertedInfo &info)
{
    return saveConvertedInfos({info});
}

bool QVideoSettingXml::saveConvertedInfos(const QList<convertedInfo> &given)
{
    if (given.isEmpty())
        return true;
    const QList<convertedInfo> records = holdable(given);
    if (records.isEmpty())
        return false;
    return changeHistory(true,
                         [records](HistoryDocument &doc) {
                             for (const convertedInfo &info : records)
                                 storeRecord(doc, info);
                             return true;
                         })
           == HistoryEdit::Changed;
}

std::optional<convertedInfo> QVideoSettingXml::GetConvertedInfo(const QString &path)
{
    return GetConvertedInfos({path}).constFirst();
}

void QVideoSettingXml::lookUpEntries(const QStringList &paths, const EntriesFound &found)
{
    if (paths.isEmpty())
        return;
    const QString file = historyFilePath();
    if (!holdHistory(file, false))
        return;
    ParsedHistory &cache = parsedHistory();
    QMutexLocker lock(&cache.mutex);
    if (!cache.valid || cache.path != file)
        return;
    for (int i = 0; i < paths.size(); ++i)
        if (const QVector<int> indexes = entriesOf(cache.doc, paths.at(i)); !indexes.isEmpty())
            found(i, cache.doc, indexes);
}

QVector<std::optional<convertedInfo>> QVideoSettingXml::GetConvertedInfos(const QStringList &paths)
{
    QVector<std::optional<convertedInfo>> records(paths.size());
    lookUpEntries(paths, [&records](int i, const HistoryDocument &doc, const QVector<int> &indexes) {
        records[i] = recordOfEntries(doc, indexes);
    });
    return records;
}

QVector<QVideoSettingXml::HeldRecord> QVideoSettingXml::holdRecords(const QStringList &paths)
{
    QVector<HeldRecord> held(paths.size());
    lookUpEntries(paths, [&held](int i, const HistoryDocument &doc, const QVector<int> &indexes) {
        held[i].reserve(indexes.size());
        for (const int index : indexes)
            held[i].append(doc.entries().at(index));
    });
    return held;
}

std::optional<convertedInfo> QVideoSettingXml::readHeldRecord(const HeldRecord &held)
{
    if (held.isEmpty())
        return std::nullopt;
    if (held.size() == 1)
        return recordOf(held.first());
    // Several entries of one file: read as the history would read them.
    HistoryDocument doc;
    QVector<int> indexes;
    for (const HistoryDocument::Entry &entry : held) {
        indexes << doc.entries().size();
        doc.append(entry);
    }
    return recordOfEntries(doc, indexes);
}

QVector<QVideoSettingXml::HeldState> QVideoSettingXml::heldStates(const QStringList &paths,
                                                                  const QVector<HeldRecord> &held)
{
    QVector<HeldState> states(paths.size(), HeldState::None);
    lookUpEntries(paths, [&](int i, const HistoryDocument &doc, const QVector<int> &indexes) {
        const HeldRecord was = held.value(i);
        bool same = was.size() == indexes.size();
        for (int k = 0; same && k < indexes.size(); ++k)
            same = doc.entries().at(indexes.at(k)) == was.at(k);
        states[i] = same ? HeldState::Same : HeldState::Other;
    });
    return states;
}

void QVideoSettingXml::setRecordReadHook(void (*hook)())
{
    recordReadHook.store(hook, std::memory_order_relaxed);
}

QVector<bool> QVideoSettingXml::editEntries(const QStringList &paths, const EntryEdit &edit)
{
    // Only the entries' place is looked up here: the edit reads and writes
    // just what it changes, not every field of each record.
    QVector<bool> held(paths.size(), false);
    lookUpEntries(paths, [&held](int i, const HistoryDocument &, const QVector<int> &) { held[i] = true; });
    QStringList found;
    for (int i = 0; i < paths.size(); ++i)
        if (held.at(i))
            found << paths.at(i);
    if (found.isEmpty())
        return held;
    const HistoryEdit made = changeHistory(false, [found, edit](HistoryDocument &doc) {
        bool changed = false;
        for (const QString &path : found)
            changed = editEachEntry(doc, path, edit) || changed;
        return changed;
    });
    // Not changed at all (the file cannot be read, and the caller is told
    // why): nothing is as asked.
    if (made == HistoryEdit::Unread)
        held.fill(false);
    return held;
}

QVector<bool> QVideoSettingXml::leavePlaylist(const QStringList &paths, const QString &name)
{
    return editEntries(paths, [name](HistoryDocument::Element &entry) {
        const QString key = nameOf(Name::ListName);
        const int before = entry.children.size();
        // As a reader takes them: the first child is the info element, each
        // other one a playlist by its name.
        for (int c = before - 1; c >= 1; --c)
            if (entry.children.at(c).attribute(key) == name)
                entry.children.remove(c);
        return entry.children.size() != before;
    });
}

QVector<bool> QVideoSettingXml::clearNewMarks(const QStringList &paths)
{
    return editEntries(paths, [](HistoryDocument::Element &entry) {
        const QString key = nameOf(Name::NewFile);
        // New is "Y" alone, as a reader takes it.
        if (entry.children.isEmpty() || entry.children.first().attribute(key) != QLatin1String("Y"))
            return false;
        entry.children.first().setAttribute(key, QStringLiteral("N"));
        return true;
    });
}

QString QVideoSettingXml::getPreferencePath(const QString &path)
{
    const std::optional<convertedInfo> info = GetConvertedInfo(path);
    return info ? info->preferencePath : QString();
}

bool QVideoSettingXml::removeConvertedInfo(const QString &path)
{
    return removeConvertedInfos({path});
}

bool QVideoSettingXml::removeConvertedInfos(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    return changeHistory(false,
                         [paths](HistoryDocument &doc) {
                             QVector<int> found;
                             for (const QString &path : paths)
                                 found << entriesOf(doc, path);
                             if (found.isEmpty())
                                 return false;
                             doc.remove(found);
                             return true;
                         })
           == HistoryEdit::Changed;
}

bool QVideoSettingXml::changeConvertedInfoPath(const QString &oldPath, const QString &newPath)
{
    if (tooLongToRead(newPath, QStringLiteral("%1 keeps its path").arg(oldPath)))
        return false;
    return changeHistory(false,
                         [oldPath, newPath](HistoryDocument &doc) {
                             return editEachEntry(doc, oldPath, [&newPath](HistoryDocument::Element &entry) {
                                 entry.setAttribute(nameOf(Name::ConvertedPath), newPath);
                                 return true;
                             });
                         })
           == HistoryEdit::Changed;
}

bool QVideoSettingXml::changeConvertedInfoValue(const QString &path, const QString &key,
                                                const QString &value)
{
    if (!StateFile::isXmlName(key)) {
        qCWarning(lcCommon) << "History: no attribute can be named" << key.toUtf8().toPercentEncoding();
        return false;
    }
    if (tooLongToRead(value, QStringLiteral("%1 of %2 is not changed").arg(key, path)))
        return false;
    const bool existed = QFileInfo::exists(historyFilePath());
    const HistoryEdit edit = changeHistory(true, [path, key, value](HistoryDocument &doc) {
        return editEachEntry(doc, path, [&key, &value](HistoryDocument::Element &entry) {
            if (entry.children.isEmpty())
                return false;
            entry.children.first().setAttribute(key, value);
            return true;
        });
    });
    // A missing file is made all the same.
    if (edit == HistoryEdit::Unchanged && !existed)
        changeHistory(true, [](HistoryDocument &) { return true; });
    return edit == HistoryEdit::Changed;
}

QList<convertedInfo> QVideoSettingXml::analysisConvertedInfo()
{
    return loadHistoryAtStart([](convertedInfo &) { return true; });
}

QList<convertedInfo> QVideoSettingXml::loadHistoryAtStart(const std::function<bool(convertedInfo &)> &keep)
{
    HistoryStartChanges changes;
    QList<convertedInfo> records = readHistoryAtStart(keep, changes);
    if (!changes.isEmpty() && !applyHistoryStartChanges(changes))
        qCWarning(lcCommon, "History: the changes of the start-up pass could not be saved");
    return records;
}

QList<convertedInfo> QVideoSettingXml::readHistoryAtStart(const std::function<bool(convertedInfo &)> &keep,
                                                          HistoryStartChanges &changes)
{
    QList<convertedInfo> records;
    readHistoryAtStart(keep, changes, [&records](convertedInfo &info) { records.append(std::move(info)); });
    return records;
}

void QVideoSettingXml::readHistoryAtStart(const std::function<bool(convertedInfo &)> &keep,
                                          HistoryStartChanges &changes,
                                          const std::function<void(convertedInfo &)> &take,
                                          const std::function<bool(HistoryStep)> &goOn)
{
    readHistoryAtStart(
        keep, changes,
        TakeWithEntry([&take](convertedInfo &info, const HistoryDocument::Entry &) { take(info); }), goOn);
}

void QVideoSettingXml::readHistoryAtStart(const std::function<bool(convertedInfo &)> &keep,
                                          HistoryStartChanges &changes, const TakeWithEntry &take,
                                          const std::function<bool(HistoryStep)> &goOn)
{
    HistoryDocument doc;
    if (historyAtStart(doc, goOn))
        readStartRecords(doc, 0, doc.entries().size(), keep, changes, take, goOn);
}

bool QVideoSettingXml::historyAtStart(HistoryDocument &doc, const std::function<bool(HistoryStep)> &goOn)
{
    std::function<bool()> goOnParsing;
    if (goOn)
        goOnParsing = [&goOn] { return goOn(HistoryStep::Entry); };
    return loadHistory(doc, false, goOnParsing);
}

void QVideoSettingXml::readStartRecords(const HistoryDocument &doc, int from, int to,
                                        const std::function<bool(convertedInfo &)> &keep,
                                        HistoryStartChanges &changes, const TakeWithEntry &take,
                                        const std::function<bool(HistoryStep)> &goOn)
{
    // Read without touching the document, which shares its entries with
    // the parsed form kept for later changes.
    const QVector<HistoryDocument::Entry> &entries = doc.entries();
    const bool twice = doc.mayListAPathTwice();
    SharedTexts shared;
    for (int index = std::max(0, from); index < std::min(to, entries.size()); ++index) {
        const HistoryDocument::Entry &entry = entries.at(index);
        if (entry.isEmpty())
            continue;
        if (goOn && !goOn(HistoryStep::Record))
            return;
        convertedInfo info = recordOf(entry, &shared);
        if (twice) {
            // A path listed more than once is one record: the newest, in
            // every playlist of the others (merged when the pass is applied).
            const QString stored = entry.attribute(nameOf(Name::ConvertedPath));
            const QVector<int> same = doc.findEntries(stored, false);
            if (same.size() > 1) {
                const int newest = newestOf(doc, same);
                if (index != newest)
                    continue;
                info.listNames = listNamesOf(doc, same, newest);
                changes.merged.insert(stored);
            }
        }
        const QString format = info.format;
        if (!keep(info)) {
            changes.dropped.insert(entry.attribute(nameOf(Name::ConvertedPath)));
            continue;
        }
        if (entry.childCount() > 0) {
            if (info.newFile)
                changes.unmarked.insert(entry.attribute(nameOf(Name::ConvertedPath)));
            if (info.format != format)
                changes.formats.insert(entry.attribute(nameOf(Name::ConvertedPath)), info.format);
        }
        take(info, entry);
    }
}

void QVideoSettingXml::HistoryStartChanges::add(const HistoryStartChanges &other)
{
    dropped.unite(other.dropped);
    unmarked.unite(other.unmarked);
    for (auto it = other.formats.cbegin(); it != other.formats.cend(); ++it)
        formats.insert(it.key(), it.value());
    merged.unite(other.merged);
}

bool QVideoSettingXml::applyHistoryStartChanges(const HistoryStartChanges &changes)
{
    if (changes.isEmpty())
        return true;
    if (!changes.merged.isEmpty())
        qCInfo(lcCommon).noquote() << QStringLiteral(
                                          "History: %1 recordings are listed more than once; each is "
                                          "kept once, its newest record in every playlist of the others")
                                          .arg(changes.merged.size());
    return changeHistory(
               false,
               [changes](HistoryDocument &doc) {
                   // Every entry of a path: a damaged file may list one twice.
                   bool changed = false;
                   for (const QString &path : changes.dropped) {
                       for (int index; (index = doc.findEntry(path, false)) >= 0;) {
                           doc.remove(index);
                           changed = true;
                       }
                   }
                   for (const QString &path : changes.merged)
                       changed = mergeEntries(doc, doc.findEntries(path, false)) || changed;
                   QSet<QString> paths = changes.unmarked;
                   for (auto it = changes.formats.cbegin(); it != changes.formats.cend(); ++it)
                       paths.insert(it.key());
                   for (const QString &path : paths) {
                       const bool unmark = changes.unmarked.contains(path);
                       const auto format = changes.formats.constFind(path);
                       for (const int index : doc.findEntries(path, false)) {
                           if (doc.entries().at(index).childCount() == 0)
                               continue;
                           HistoryDocument::Element entry = doc.entries().at(index).element();
                           if (unmark)
                               entry.children.first().setAttribute(nameOf(Name::NewFile), QStringLiteral("N"));
                           if (format != changes.formats.cend())
                               entry.children.first().setAttribute(nameOf(Name::Format), format.value());
                           doc.replace(index, HistoryDocument::Entry(entry));
                           changed = true;
                       }
                   }
                   return changed;
               })
           != HistoryEdit::Unread;
}

bool QVideoSettingXml::appendConvertedInfos(const QList<convertedInfo> &given)
{
    if (given.isEmpty())
        return true;
    const QList<convertedInfo> records = holdable(given);
    if (records.isEmpty())
        return false;
    return changeHistory(true,
                         [records](HistoryDocument &doc) {
                             QSet<QString> paths;
                             for (const convertedInfo &info : records)
                                 paths.insert(info.convertedPath);
                             QSet<QString> listed = std::as_const(doc).pathsListed(paths);
                             bool added = false;
                             for (const convertedInfo &info : records) {
                                 if (listed.contains(info.convertedPath))
                                     continue;
                                 listed.insert(info.convertedPath);
                                 HistoryDocument::Element entry;
                                 entry.name = nameOf(Name::PathItem);
                                 entry.setAttribute(nameOf(Name::ConvertedPath), info.convertedPath);
                                 fillEntry(entry, info);
                                 doc.append(HistoryDocument::Entry(entry));
                                 added = true;
                             }
                             return added;
                         })
           != HistoryEdit::Unread;
}
