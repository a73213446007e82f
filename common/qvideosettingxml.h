#pragma once
// The settings store: static readers and writers of the program's small XML
// files in the application-data folder. Every file has the document element
// "ROOTITEM", keeps its values in attributes and is written whole, UTF-8,
// indent 4, atomically. Records are handed out by value.

#include "common/convertedinfo.h"
#include "common/formatallinfo.h"
#include "common/historydocument.h"
#include "common/qualityset.h"
#include "common/watermarkimagesettings.h"

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class HistoryDocument;
class QObject;
class StateFileAside;
class StateFileLocker;

class QVideoSettingXml
{
public:
    // ---- Shared file handling ----
    // Reads and parses the file into doc. False when it cannot be opened (also
    // when it is missing). A file that does not parse, is no regular file,
    // is too large, nests too deep, declares a document type, holds a name
    // no file can hold or text between its entries is kept as
    // "<path>.bad[.N]" and then replaced by the entries that could be read
    // from it, or by an empty document (noted in StateFileNotices; under the
    // lock of the running copies, see common/statefileaside.h); doc then
    // holds them and the result is true. An empty file reads as an empty
    // "ROOTITEM" document, but for the history, which the program never
    // writes empty: that is damage. A file unchanged since it was last read
    // is not parsed again.
    static bool isValidFile(const QString &path, QDomDocument &doc);
    // Writes the whole document atomically: on any failure the previous file
    // stays as it was and the result is false. Names and characters no file
    // can hold are left out, with a warning.
    static bool SaveXml(const QString &path, const QDomDocument &doc);
    // A change of a settings file (the preferences, the playlists, the
    // formats, ...) is saved at once, and the call says whether it was. One
    // the disk refused (full, a folder no one may write in) stays owed: it
    // is the file for every reader in this process, is made again on the
    // file by its next save, and is tried again on the history writer's
    // thread until it lands (as the history's writes are, see
    // common/historywriter.h; waitForHistory tries it once more). These are
    // the files whose changes are owed, each with why its last save failed.
    static QStringList unsavedSettings();

    // ---- Preferences (an empty file means "AudioDefaultSetting.xml") ----
    // The attribute key of the group element, or defaultValue when it is
    // missing or empty. A missing file or group element is created.
    static QString GetItemValue(const QString &group, const QString &key,
                                const QString &defaultValue, const QString &file = QString());
    // Stores the value, creating the file and the group element when missing.
    static bool SetItemValue(const QString &group, const QString &key,
                             const QString &value, const QString &file = QString());
    // As GetItemValue, but a missing or empty value is stored with the
    // default, so that the file shows every setting it serves.
    static QString readStoringDefault(const QString &group, const QString &key,
                                      const QString &defaultValue, const QString &file = QString());

    // Snapshot format and folder (group "Screenshots"); the readers store
    // their default when the key has no value yet.
    static QString getCaptureImgSuffix();
    static bool setCaptureImgSuffix(const QString &suffix);
    static QString getCaptrueImaSavePath();
    static bool setCaptrueImaPath(const QString &folder);

    // ---- Watermark (group "WaterMark_Item", one key per field) ----
    // Writes the twelve fields in one save.
    static bool SaveWaterMarkInfo(const WatermarkImageSettings &settings);
    // Reads the twelve fields; the values held on entry are the defaults.
    static void GetWaterMarkInfo(WatermarkImageSettings &settings);

    // ---- Default formats ("AudioDefaultFormatSetting.xml") ----
    // The customised parameters of a format, read trimmed; nothing when the
    // format has no stored entry.
    static std::optional<QualitySet> GetDefaultFormat(const QString &formatId);
    // Writes every field, creating the file, the entry and its parameter element.
    static bool SetDefaultFormat(const QString &formatId, const QualitySet &set);
    // Sets an attribute on an existing entry (never creates one).
    static bool SetDefaultFormatValue(const QString &formatId, const QString &name, const QString &value);
    static QString GetDefaultFormatValue(const QString &formatId, const QString &name);
    // Strips leading and trailing blanks (space only) in place.
    static std::string &trim(std::string &text);

    // ---- History ("History.xml") ----
    // A change is the history at once for every reader in this process; the
    // file is written behind it by the history writer (common/historywriter.h),
    // which reports a write that failed. A change that could be made returns
    // true; whether it reached the disk is told by whenHistoryWritten, by
    // the writer's writeFailed, and by waitForHistory, which tries once more
    // every write still owed (one that failed is tried again until it
    // lands, see common/historywriter.h) and waits for the writes on their
    // way: false when the file does not hold every change (a write failed,
    // or a change was refused because the file cannot be read, and no write
    // succeeded since; reason says why). Running
    // copies of the program save one at a time, each taking in what the
    // others wrote since it last read the file: both copies' changes stay.
    static bool waitForHistory(QString *reason = nullptr);
    // Calls done on context's thread (call this from there) once the
    // changes made so far are in the file (true) or their write failed
    // (false, with the reason; they stay the history in memory and are
    // tried again until they land). Nothing is called when context goes
    // first.
    static void whenHistoryWritten(QObject *context,
                                   std::function<void(bool written, const QString &reason)> done);
    // While context lives, the history in memory is the one it shows: no
    // call reads the file again on the caller's thread. A change another
    // copy of the program writes is read on the history writer's thread and
    // taken into the history there; then changed is called on context's
    // thread with the paths (as the records give them, see below) whose
    // records came, changed or went. A file something else damaged or
    // removed loses nothing the history in memory holds: it is written back
    // with those records beside what could be read of it (the damaged file
    // kept as "<file>.bad[.N]"), noted in StateFileNotices, and lost is
    // called on context's thread. Call from context's thread.
    //
    // A record's path is the file's as the file system names it: a path
    // stored with backslashes for separators (by a copy of the program
    // elsewhere) reads with slashes only when that file is there and the
    // one written is not. Every call about a path reaches each entry that
    // holds its record, should the file list it more than once. A value
    // longer than a reader takes back (StateFile::kMaxValueChars) is never
    // written: a record's is cut to it (and logged), a path that long is
    // refused, and so is a write that would make the file larger than its
    // bound, with its reason, leaving the file as it was.
    static void followHistory(QObject *context, std::function<void(const QStringList &paths)> changed,
                              std::function<void()> lost = {});
    // Adds the entry of info.convertedPath, or updates each one that holds
    // its record, with its playlist names in list order.
    static bool SaveConvertedInfo(const convertedInfo &info);
    // The same for many records, in one change.
    static bool saveConvertedInfos(const QList<convertedInfo> &records);
    // The record of the path; nothing when there is none. Of a file listed
    // more than once, the newest record (by its create time, else the later
    // in the file) in every playlist of the others. Found by the history's
    // index, whatever its size.
    static std::optional<convertedInfo> GetConvertedInfo(const QString &path);
    // The same for many paths at once (one look for the history, not one
    // per path), in their order.
    static QVector<std::optional<convertedInfo>> GetConvertedInfos(const QStringList &paths);
    // The entries that hold a path's record at one instant, in file order
    // (none when it has no record): shared with the history, so that holding
    // them unpacks and copies nothing, and read on any thread.
    using HeldRecord = QVector<HistoryDocument::Entry>;
    // Each path's, in their order, found by the history's index.
    static QVector<HeldRecord> holdRecords(const QStringList &paths);
    // The record they hold, as GetConvertedInfo gave it then; nothing for
    // none. Safe on any thread.
    static std::optional<convertedInfo> readHeldRecord(const HeldRecord &held);
    // What each path's record is now against the one held: none, the same
    // entries (byte for byte), or another.
    enum class HeldState { None, Same, Other };
    static QVector<HeldState> heldStates(const QStringList &paths, const QVector<HeldRecord> &held);
    // Called on the reading thread with each record unpacked from the
    // history (tests count where records are read); null for none.
    static void setRecordReadHook(void (*hook)());
    // Takes the records of the paths out of the playlist name, in one
    // change; the other fields stay. Which paths have a record, in their
    // order: one without stays as it is.
    static QVector<bool> leavePlaylist(const QStringList &paths, const QString &name);
    // Marks the records of the paths as not new, likewise.
    static QVector<bool> clearNewMarks(const QStringList &paths);
    static bool removeConvertedInfo(const QString &path);
    // Removes the entries of each path in one change; false when none had one.
    static bool removeConvertedInfos(const QStringList &paths);
    // Gives the entries the new path as passed; other fields stay.
    static bool changeConvertedInfoPath(const QString &oldPath, const QString &newPath);
    // Sets one attribute of the entries' info element.
    static bool changeConvertedInfoValue(const QString &path, const QString &key, const QString &value);
    static QString getPreferencePath(const QString &path);
    // Every record in file order, playlist names in stored order; a path
    // listed more than once comes once, as GetConvertedInfo gives it, and
    // the file keeps that one entry. Entries saved as new come back with
    // newFile set once: the file is rewritten with the mark cleared.
    static QList<convertedInfo> analysisConvertedInfo();
    // The library's start-up pass, one read and at most one save whatever the
    // size of the history: every record is handed to keep() in file order
    // (it may fill in the format; a path listed more than once is one
    // record, as GetConvertedInfo gives it, and its entries are made one,
    // with one log line); records it refuses are removed, new marks are
    // cleared and filled-in formats stored. The kept records come back in
    // file order with their new marks as they were.
    static QList<convertedInfo> loadHistoryAtStart(const std::function<bool(convertedInfo &)> &keep);
    // What the start-up pass changes, by the entries' stored paths.
    struct HistoryStartChanges
    {
        QSet<QString> dropped;           // refused by keep()
        QSet<QString> unmarked;          // new marks to clear
        QHash<QString, QString> formats; // formats filled in
        QSet<QString> merged;            // listed more than once: made one
        bool isEmpty() const
        {
            return dropped.isEmpty() && unmarked.isEmpty() && formats.isEmpty() && merged.isEmpty();
        }
        // Those of another part of the pass join these.
        void add(const HistoryStartChanges &other);
    };
    // The reading half of loadHistoryAtStart, safe on a worker thread: the
    // kept records and what the pass would change; only a damaged file is
    // replaced (as every read does).
    static QList<convertedInfo> readHistoryAtStart(const std::function<bool(convertedInfo &)> &keep,
                                                   HistoryStartChanges &changes);
    // The steps of a start-up pass: an entry parsed (a history already
    // parsed in this process is not parsed again), a record read.
    enum class HistoryStep { Entry, Record };
    // The same pass handing each kept record to take as it is read, instead
    // of collecting them: a large history's records are never all held.
    // goOn, when given, is asked before each step; once it says no the pass
    // ends there (in the parse too), and what it gathered is not to be applied.
    static void readHistoryAtStart(
        const std::function<bool(convertedInfo &)> &keep, HistoryStartChanges &changes,
        const std::function<void(convertedInfo &)> &take,
        const std::function<bool(HistoryStep)> &goOn = std::function<bool(HistoryStep)>());
    // The same handing take each record with its entry as the history keeps
    // it (sharing its bytes), so that a reader may keep the record's texts
    // without a copy of its own.
    using TakeWithEntry = std::function<void(convertedInfo &info, const HistoryDocument::Entry &entry)>;
    static void readHistoryAtStart(
        const std::function<bool(convertedInfo &)> &keep, HistoryStartChanges &changes,
        const TakeWithEntry &take,
        const std::function<bool(HistoryStep)> &goOn = std::function<bool(HistoryStep)>());
    // The pass in its two halves, so that the records can be read on several
    // threads: the history as the pass reads it (parsed, or the one held;
    // false when there is none to read, or goOn said to stop in the parse),
    // then the records of the entries [from, to) of it, as the pass reads
    // them. Several ranges of one history may be read at once, each on a
    // thread of its own with changes of its own.
    static bool historyAtStart(HistoryDocument &doc,
                               const std::function<bool(HistoryStep)> &goOn = std::function<bool(HistoryStep)>());
    static void readStartRecords(
        const HistoryDocument &doc, int from, int to, const std::function<bool(convertedInfo &)> &keep,
        HistoryStartChanges &changes, const TakeWithEntry &take,
        const std::function<bool(HistoryStep)> &goOn = std::function<bool(HistoryStep)>());
    // The writing half, on the thread that owns the history: applied to the
    // history as it is now, so that entries saved since the read stay.
    static bool applyHistoryStartChanges(const HistoryStartChanges &changes);
    // Adds the records whose paths have no entry yet, in one save.
    static bool appendConvertedInfos(const QList<convertedInfo> &records);

    // ---- Converted-path list (the history file as a list of paths) ----
    static bool SetConvertedPath(const QString &path);
    // Paths whose files exist, in file order; the other entries are removed.
    static QStringList GetConvertedPath();
    // Removes one entry per listed path (the first of that path).
    static bool DeleteConvertedPath(const QStringList &paths);

    // ---- Digest file ("ConvertedMd5.xml") ----
    // Adds the digest unless the collected text already holds it.
    static bool SaveConvertedPathMd5(const QString &digest);
    static QString getConvertedPathMd5();

    // ---- Playlists ("CustomedLists.xml"), names in creation order ----
    static bool AppendPlayList(const QString &name);
    // Removes the last playlist of that name.
    static bool RemovePlayList(const QString &name);
    static bool RemoveAllPlayLists();
    // Renames the last playlist of that name in place.
    static bool SetPlayListName(const QString &oldName, const QString &newName);
    static QStringList GetAllPlayLists();

    // ---- Language list (read-only resource) ----
    static QStringList GetLanguage(const QString &listPath);
    // The translation file and the language type of a name; the last entry
    // of that name decides; both empty when none matches.
    static QPair<QString, QString> GetLanguageFile(const QString &listPath, const QString &name);

    // ---- Device-format catalogue ("AudioSetting.xml" in the resources) ----
    static std::optional<FormatAllInfo> GetFormatAllInfo(const QString &formatId);
    static std::optional<QualitySet> GetQuality(const QString &level, const QString &formatId);
    static std::optional<FileFormatInfo> GetFormatInfo(const QString &formatId);
    // Splits a comma list, trims blanks, drops empty pieces, turns "0" into
    // "Auto" and appends the unit to every other piece.
    static void analysisTextInfo(const std::string &text, std::vector<std::string> &list);
    static void analysisTextInfo(const std::string &text, const std::string &unit,
                                 std::vector<std::string> &list);
    // A stored value with the unit its attribute shows it with.
    static QString addUnit(const QString &value, const QString &attributeName);

    static QString preferencesFilePath();
    static QString playListFilePath();
    static QString digestFilePath();
    static QString catalogueFilePath();
    static QString defaultFormatFilePath();
    static QString historyFilePath();
    static const QString &rootElementName();

private:
    QVideoSettingXml() = default;

    // A new document holding only an empty "ROOTITEM".
    static QDomDocument newDocument();
    // The document element, created as "ROOTITEM" when the document has none.
    static QDomElement ensureRoot(QDomDocument &doc);
    // Missing file: a new document (and true). Otherwise isValidFile.
    static bool loadOrCreate(const QString &path, QDomDocument &doc);
    // Missing file: false. Otherwise isValidFile.
    static bool loadExisting(const QString &path, QDomDocument &doc);
    // The parsed file, shared with the store's cache: never to be changed.
    static bool readShared(const QString &path, QDomDocument &doc);
    // What could be read of a damaged file's bytes (none when empty); kept
    // gets how many entries.
    static QByteArray salvageOf(const QString &path, const QByteArray &bytes, int *kept);
    // Sets a damaged settings file aside (the lock of the running copies
    // held): the damaged file is kept as "<path>.bad[.N]", then what could
    // be read of bytes (or an empty document) is written in its place, and
    // then it is noted for the user; doc gets what was written. False, with
    // the file as it was, when either step fails.
    static bool setAside(const QString &path, const QByteArray &bytes, const QString &reason,
                         QDomDocument &doc);
    static qint64 maxBytesOf(const QString &path);
    // The element name of one entry of the file, where salvage resumes.
    static QString entryTagOf(const QString &path);
    // Read-only data files: parsed as they are, never replaced.
    static bool loadReadOnly(const QString &path, QDomDocument &doc);
    static QString appDataFile(const QString &name);
    // The lock of the running copies is held, so the file may be saved;
    // else the refusal is logged with its reason. A lock file that replaced
    // what stood at its path is logged too.
    static bool lockedToSave(const QString &path, const StateFileLocker &lock);
    // Replaces the file with the bytes or leaves it untouched. A symbolic
    // link to nothing at the path is replaced, never written through.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    const std::function<void(int fd)> &beforeCommit = {},
                                    QString *reason = nullptr);
    // SaveXml, handing beforeCommit to the atomic write. notWritten, when
    // given, says why the disk did not take the file (empty when the
    // document itself was refused, or it was saved).
    static bool saveDocument(const QString &path, const QDomDocument &doc,
                             const std::function<void(int fd)> &beforeCommit = {},
                             QString *notWritten = nullptr);
    // The same for bytes made a piece at a time: produce hands each piece
    // to the writer it is given and returns false to give up (having set
    // reason, when given, to why), as does the writer when a write fails;
    // the file is replaced only when all went, else reason (when given)
    // says why not. beforeCommit, when given, is handed the descriptor of
    // the written file before it takes the name.
    using FileProducer = std::function<bool(const std::function<bool(const QByteArray &)> &write)>;
    static bool writeFileAtomically(const QString &path, const FileProducer &produce, QString *reason = nullptr,
                                    const std::function<void(int fd)> &beforeCommit = {});
    // Reads the history into doc; a missing file gives an empty document
    // when createMissing is set, else false. A parse that goOn stops gives
    // false and changes nothing. unreadable, when given, says why a file
    // that is there cannot be read (a folder).
    static bool loadHistory(HistoryDocument &doc, bool createMissing,
                            const std::function<bool()> &goOn = std::function<bool()>(),
                            QString *unreadable = nullptr);
    // A change refused because the file cannot be read: waitForHistory
    // says so until a write succeeds, and the writer's writeFailed tells it
    // once.
    static void refuseChange(const QString &reason);
    // A change of the history, made on whatever document it is given: on
    // the history in memory at once, and again on what another copy of the
    // program wrote before this one's change reached the file. True when it
    // changed the document. It runs on the writer's thread too: it keeps
    // copies of what it needs.
    using HistoryChange = std::function<bool(HistoryDocument &doc)>;
    // Makes edit (true when it changed the entry) on each entry of each
    // path, in one change; which paths have a record.
    using EntryEdit = std::function<bool(HistoryDocument::Element &entry)>;
    // Calls found, under the history's lock, with each path's place in
    // paths and its entries, for the paths the history held has entries of.
    using EntriesFound = std::function<void(int at, const HistoryDocument &doc, const QVector<int> &entries)>;
    static void lookUpEntries(const QStringList &paths, const EntriesFound &found);
    static QVector<bool> editEntries(const QStringList &paths, const EntryEdit &edit);
    enum class HistoryEdit { Unread, Unchanged, Changed };
    // The history held in memory for the file: read when it is not, and,
    // unless it is followed, when another writer changed the file since.
    // False when there is none (a missing file without createMissing).
    static bool holdHistory(const QString &file, bool createMissing, QString *unreadable = nullptr);
    // Makes the change on the history held and, when it changed something,
    // hands it to the history writer.
    static HistoryEdit changeHistory(bool createMissing, const HistoryChange &change);
    static void postHistoryWrite(const QString &file);
    // A write of the history held is owed, as after a change (a file found
    // damaged or removed could not be written back).
    static void oweHistoryWrite(const QString &file);
    // Asks the writer to take in what another writer changed in the file.
    static void postHistoryLook(const QString &file);
    // The change that adds the entries of another history (recovered, or
    // the one held) whose paths neither the document nor remade has (all
    // of them to an empty one, when remade is empty too).
    static HistoryChange addingEntriesOf(const HistoryDocument &recovered, const HistoryDocument &remade);
    // The writer's part of a save, under the lock of the running copies:
    // the pending changes are made again on what another copy wrote since
    // this one last read or wrote the file; then the file, then the cache.
    // A look writes nothing: with no change pending it takes in what
    // another writer wrote, and tells the followers.
    static bool writeHistory(const QString &file, QString *reason, bool lookOnly);
    struct HistoryLoss;
    // The file as another copy left it, to take in its changes (under the
    // lock). A damaged one is kept aside (loss holds it until the caller's
    // write replaces it) and doc gets what could be read of it; a file gone
    // that this process had (hadFile) counts as removed. digest gets the
    // digest of the bytes parsed.
    static bool readHistoryToMerge(const QString &file, HistoryDocument &doc, QString *reason, bool hadFile,
                                   QByteArray *digest, HistoryLoss &loss);
    // Writes doc as the history file (through the watch of the file this
    // process wrote); aside, when given, is told before it takes the name.
    // sum gets the digest of the bytes written.
    static bool writeHistoryFile(const QString &file, const HistoryDocument &doc, QString *reason,
                                 const StateFileAside *aside, QByteArray *sum);
    // A damaged file found by a read: set aside under the lock of the
    // running copies after reading it again there (another copy may have
    // mended it), what could be read of it written in its place, and taken
    // as the history.
    static bool repairHistory(const QString &file, const QByteArray &bytes, const QString &reason,
                              HistoryDocument &doc, bool createMissing, const std::function<bool()> &goOn,
                              QString *unreadable);
    // What a change of a settings file asks for: the document saved, the
    // file kept as it is (a success), or nothing done (a failure).
    enum class XmlEdit { Save, Keep, Refuse };
    using XmlChange = std::function<XmlEdit(QDomDocument &doc)>;
    // One load-modify-save of a settings file, under the lock that running
    // copies of the program share: the file as it is now (read again when
    // another copy changed it) with the changes still owed to it, the
    // change, the save. A missing file is a new document when createMissing
    // is set, else a failure. A save the disk refuses keeps the change
    // owed: it runs again on every read and save of the file, on any
    // thread, so it holds copies of what it needs and changes doc alone.
    static bool changeXml(const QString &path, bool createMissing, const XmlChange &change);
    // Keeps change owed to the file, whose save failed for reason, and has
    // the history writer try it again.
    static void owe(const QString &path, const XmlChange &change, const QString &reason);
    // The history writer's retry of a file's owed changes, under its lock.
    static bool saveOwed(const QString &path, QString *reason);
    // Stores several keys of one group with a single save; an empty file
    // means the preferences file.
    static bool setItemValues(const QString &group, const QList<QPair<QString, QString>> &values,
                              const QString &file = QString());
    static QList<QString> getItemValues(const QString &group, const QList<QPair<QString, QString>> &keysAndDefaults,
                                        const QString &file = QString());
};
