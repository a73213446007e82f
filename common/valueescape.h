#pragma once
// The state files' own escape for what XML cannot carry. XML 1.0 holds no
// NUL, no other control character but tab and line ends, no U+FFFE or
// U+FFFF and no lone surrogate, not even as a character reference; a file
// name may hold any of them but NUL, a tag any. Each such UTF-16 unit is
// written as the introducer U+FDD0 and its four hex digits (upper case),
// and so is the introducer itself, so that a value holding it reads back
// unchanged. U+FDD0 is a noncharacter, which Unicode sets aside for a
// program's own use: no text the store was given before holds it, and an
// introducer not followed by what the store writes is read as it stands,
// so a file written before reads as it did. The escaped text holds only
// characters XML carries: any reader parses the file.

#include <QString>
#include <QStringView>

class ValueEscape
{
public:
    static constexpr char16_t kIntroducer = 0xFDD0;

    // Whether the text holds a unit to escape.
    static bool needed(QStringView text);
    // The text as a file holds it.
    static QString escaped(QStringView text);
    // The text a file's value stands for.
    static QString unescaped(const QString &text);
    // The one form a value takes in a file: escaped(unescaped(text)). A
    // file may hold another (an introducer of its own, an escape of what
    // needs none), which reads the same; compared as stored, both must be
    // in this one.
    static QString canonical(const QString &text);
    // Whether UTF-8 holds the introducer: a value to unescape.
    static bool inUtf8(const char *data, int size);
    // How many UTF-16 units the text takes escaped (as a reader counts).
    static int escapedSize(QStringView text);
    // The longest start of the text whose escaped form takes at most
    // `units`, never ending between the two halves of a pair.
    static QString cutEscaped(const QString &text, int units);

private:
    ValueEscape() = default;
};
