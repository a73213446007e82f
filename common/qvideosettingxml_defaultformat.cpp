// Default-format file: the customised parameters of each output format.
#include "common/qvideosettingxml.h"

#include <QFileInfo>

namespace {

// First child of the document element whose "Format_ID" equals the id.
QDomElement findFormatEntry(const QDomElement &root, const QString &formatId)
{
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("Format_ID")) == formatId)
            return e;
    }
    return QDomElement();
}

} // namespace

// Strips leading and trailing spaces only, not tabs or newlines, and edits text in place: "  ab "
// becomes "ab", and a string of only spaces becomes empty.
std::string &QVideoSettingXml::trim(std::string &text)
{
    if (text.empty())
        return text;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    text.erase(0, first);
    // A non-space character exists here, so find_last_not_of cannot return npos. For "  ab " it
    // returns 1 after the first erase, so everything from index 2 on goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::optional<QualitySet> QVideoSettingXml::GetDefaultFormat(const QString &formatId)
{
    QDomDocument doc;
    if (!loadExisting(defaultFormatFilePath(), doc))
        return std::nullopt;
    // When no entry has this id, the null element's firstChildElement is also null, so the check
    // below returns nullopt.
    const QDomElement entry = findFormatEntry(doc.documentElement(), formatId);
    // The parameters are the entry's first child, whatever its name.
    const QDomElement params = entry.firstChildElement();
    if (params.isNull())
        return std::nullopt;

    QualitySet set;
    // Only the exact text "Y" means audio-only. A missing attribute reads as "N".
    set.onlyAudio = params.attribute(QStringLiteral("OnlyAudio")) == QLatin1String("Y");
    for (const QualityField &f : qualityFields()) {
        // For an audio-only format the video fields are not read and keep QualitySet's defaults.
        if (!f.video || !set.onlyAudio)
            set.*f.value = params.attribute(QLatin1String(f.name)).trimmed();
    }
    return set;
}

bool QVideoSettingXml::SetDefaultFormat(const QString &formatId, const QualitySet &set)
{
    return changeXml(defaultFormatFilePath(), true, [formatId, set](QDomDocument &doc) {
        QDomElement root = ensureRoot(doc);
        QDomElement entry = findFormatEntry(root, formatId);
        if (entry.isNull()) {
            entry = doc.createElement(QStringLiteral("FORMAT_"));
            entry.setAttribute(QStringLiteral("Format_ID"), formatId);
            root.appendChild(entry);
        }
        QDomElement params = entry.firstChildElement();
        if (params.isNull()) {
            params = doc.createElement(QStringLiteral("Format_Custom"));
            entry.appendChild(params);
        }
        params.setAttribute(QStringLiteral("OnlyAudio"),
                            set.onlyAudio ? QStringLiteral("Y") : QStringLiteral("N"));
        // All fields are written, including video ones for an audio-only set, although
        // GetDefaultFormat skips those on reading.
        for (const QualityField &f : qualityFields())
            params.setAttribute(QLatin1String(f.name), set.*f.value);
        return XmlEdit::Save;
    });
}

bool QVideoSettingXml::SetDefaultFormatValue(const QString &formatId, const QString &name,
                                             const QString &value)
{
    return changeXml(defaultFormatFilePath(), false, [formatId, name, value](QDomDocument &doc) {
        QDomElement entry = findFormatEntry(doc.documentElement(), formatId);
        // Unlike SetDefaultFormat, this never creates a missing entry.
        if (entry.isNull())
            return XmlEdit::Refuse;
        // The value goes on the FORMAT_ entry itself, not on its parameters child, which is where
        // GetDefaultFormatValue reads it back.
        entry.setAttribute(name, value);
        return XmlEdit::Save;
    });
}

QString QVideoSettingXml::GetDefaultFormatValue(const QString &formatId, const QString &name)
{
    QDomDocument doc;
    if (!loadExisting(defaultFormatFilePath(), doc))
        return QString();
    // A missing file gives an empty string. So does a missing entry or attribute, because the
    // attribute of a null element is empty.
    return findFormatEntry(doc.documentElement(), formatId).attribute(name);
}
