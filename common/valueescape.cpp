/*
 * Converts text to and from the form a state file holds. escaped() writes each unit XML cannot
 * carry as the introducer and four upper-case hex digits. unescaped() reverses only escapes that
 * escaped() could have written. The size helpers count an escape as five units, so a value can be
 * cut to fit once escaped. All of them go through escapes(), which steps over a valid surrogate
 * pair as one character, so a pair is never split or escaped.
 */
#include "common/valueescape.h"

#include <cstring>

namespace {

// The introducer and four hex digits.
constexpr int kEscapeUnits = 5;

// A unit escape() writes, told by its value alone: the decoder takes no
// other, so that an escape the store never writes reads as it stands.
bool escapable(char16_t c)
{
    // Tab, line feed and carriage return are left as they are, since XML carries them.
    return (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || (c >= 0xD800 && c <= 0xDFFF)
           || c == ValueEscape::kIntroducer || c == 0xFFFE || c == 0xFFFF;
}

// Whether the character at i is escaped; units gets how many units it
// takes (two for a pair, which XML carries).
bool escapes(QStringView text, qsizetype i, int &units)
{
    const char16_t c = text[i].unicode();
    units = 1;
    if (c >= 0x20 && c < 0xD800)
        return false;
    // A high surrogate without a low one after it, or a low one on its own, falls through to
    // escapable() and is escaped.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return false;
    }
    return escapable(c);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Only upper case is accepted, as escaped() writes it, so an escape in lower case reads as it
    // stands.
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

bool ValueEscape::needed(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        int units;
        if (escapes(text, i, units))
            return true;
        i += units;
    }
    return false;
}

QString ValueEscape::escaped(QStringView text)
{
    if (!needed(text))
        return text.toString();
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(int(text.size()) + 4 * kEscapeUnits);
    for (qsizetype i = 0; i < text.size();) {
        int units;
        if (escapes(text, i, units)) {
            const char16_t c = text[i].unicode();
            out += QChar(kIntroducer);
            // Four digits, highest first: U+0001 becomes the introducer and "0001", and the
            // introducer itself becomes the introducer and "FDD0".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(kHex[(c >> shift) & 0xF]);
        } else {
            out.append(text.data() + i, units);
        }
        i += units;
    }
    return out;
}

QString ValueEscape::unescaped(const QString &text)
{
    const int first = text.indexOf(QChar(kIntroducer));
    if (first < 0)
        return text;
    QString out = text.left(first);
    for (int i = first; i < text.size();) {
        const QChar c = text.at(i);
        if (c.unicode() != kIntroducer || i + kEscapeUnits > text.size()) {
            out += c;
            ++i;
            continue;
        }
        int code = 0;
        for (int k = 1; k < kEscapeUnits && code >= 0; ++k) {
            const int digit = hexDigit(text.at(i + k));
            code = digit < 0 ? -1 : code * 16 + digit;
        }
        // Bad digits, or a code escaped() never writes ("0041" for A), keep the introducer; the
        // digits after it are then copied one by one as plain text.
        if (code < 0 || !escapable(char16_t(code))) {
            out += c;
            ++i;
            continue;
        }
        out += QChar(char16_t(code));
        i += kEscapeUnits;
    }
    return out;
}

QString ValueEscape::canonical(const QString &text)
{
    return text.contains(QChar(kIntroducer)) ? escaped(unescaped(text)) : text;
}

bool ValueEscape::inUtf8(const char *data, int size)
{
    // U+FDD0 in UTF-8.
    static const char kBytes[] = "\xEF\xB7\x90";
    const char *end = data + size;
    for (const char *at = data; end - at >= 3;) {
        // The search stops two bytes before the end, so any lead byte it finds has both following
        // bytes there to compare.
        at = static_cast<const char *>(std::memchr(at, kBytes[0], size_t(end - at - 2)));
        if (!at)
            return false;
        if (at[1] == kBytes[1] && at[2] == kBytes[2])
            return true;
        ++at;
    }
    return false;
}

int ValueEscape::escapedSize(QStringView text)
{
    int size = 0;
    for (qsizetype i = 0; i < text.size();) {
        int units;
        size += escapes(text, i, units) ? kEscapeUnits : units;
        i += units;
    }
    return size;
}

QString ValueEscape::cutEscaped(const QString &text, int units)
{
    int size = 0;
    for (int i = 0; i < text.size();) {
        int taken;
        const int more = escapes(text, i, taken) ? kEscapeUnits : taken;
        // A unit or pair that would pass the limit ends the cut before it: with units 6, a control
        // character and then "ab" add up to 5, 6 and then 7, giving the control character and "a".
        if (size + more > units)
            return text.left(i);
        size += more;
        i += taken;
    }
    return text;
}
