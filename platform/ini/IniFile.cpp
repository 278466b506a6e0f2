#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>
#include <optional>

#include "platform/core/Windows1252.h"

namespace platform {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Strips spaces and tabs only, unlike trimmed(), which takes all white space. The result is a view
// into the caller's text and must not outlive it.
QStringView trimBlanks(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The quote character that encloses a value as it stands in the file, if any.
QChar enclosingQuote(QStringView stored) {
    const QStringView text = trimBlanks(stored);
    // At least two characters are needed, or a lone quote would count as both its own opening and
    // closing one.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front())
        return text.front();
    return {};
}

// A value as the profile functions read it from the text after '='.
QString profileValue(QStringView stored) {
    const QStringView text = trimBlanks(stored);
    // One pair of quotes comes off and what is inside stays as it is: the stored text "  ' a '  "
    // gives " a " with its blanks.
    if (!enclosingQuote(text).isNull())
        return text.mid(1, text.size() - 2).toString();
    return text.toString();
}

// The text to store after '=' so that the value reads back as it is: in the
// quotes the old value had, else as it is when that reads back unchanged,
// else in double quotes.
QString storedForm(const QString &value, QChar quote) {
    // A value with outer blanks or its own quotes fails this test. For example 'x' would read back
    // as x, so it is stored as "'x'", from which only the outer pair is removed.
    if (quote.isNull() && profileValue(value) == value)
        return value;
    const QChar q = quote.isNull() ? QChar(u'"') : quote;
    return q + value + q;
}

QString leadingBlanks(const QString &text) {
    qsizetype n = 0;
    while (n < text.size() && isBlank(text.at(n)))
        ++n;
    return text.left(n);
}

bool hasLineBreak(const QString &text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool isAscii(const QByteArray &bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// True for plain ASCII as well, so such a file counts as UTF-8. Stateless makes a sequence cut off
// at the end of the bytes an error instead of one awaiting more input.
bool isValidUtf8(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    Q_UNUSED(text);
    return !utf8.hasError();
}

bool parseDigits(QStringView digits, int base, qint64 &value) {
    // Reached with no digits by an empty value, a lone sign or a bare "0x"; none of these is a
    // number.
    if (digits.isEmpty())
        return false;
    // Leading zeros must not count towards the length limit below. The last digit stays, so "000"
    // gives 0.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.size() > 10) // beyond any int, in either base
        return false;
    value = 0;
    for (QChar c : digits) {
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would be
        // meaningless, hence the ASCII check.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                          : base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f'
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0 || digit >= base)
            return false;
        value = value * base + digit;
    }
    return true;
}

// The whole text must be a number: "-0x10" gives -16, while "12abc" gives nothing.
std::optional<int> parseInteger(const QString &text) {
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        negative = rest.startsWith(u'-');
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(2);
    }
    qint64 value = 0;
    if (!parseDigits(rest, base, value))
        return std::nullopt;
    // The sign is applied before the range check, so that -2147483648 passes although its positive
    // counterpart does not fit an int.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {
    load();
}

void IniFile::load() {
    const QFileInfo info(m_path);
    // A missing file is no error: the list stays empty and save() can create the file.
    if (!info.exists())
        return;
    // Folders, pipes and devices (which could block or never end) are not
    // settings files.
    if (!info.isFile()) {
        m_loadError = QStringLiteral("it is not a file");
        return;
    }
    if (info.size() > MaxFileSize) {
        m_loadError = QStringLiteral("it is too large to be a settings file");
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
        return;
    }
    // Asks for one byte over the limit, so a file that grew after the size check is noticed rather
    // than silently cut short.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        m_loadError = file.error() != QFileDevice::NoError
                          ? file.errorString()
                          : QStringLiteral("it is too large to be a settings file");
        return;
    }
    parse(bytes);
}

void IniFile::parse(const QByteArray &bytes) {
    m_windows1252 = !isValidUtf8(bytes);
    bool endSeen = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype stop = start;
        while (stop < bytes.size() && bytes.at(stop) != '\n' && bytes.at(stop) != '\r')
            ++stop;
        End end = End::None;
        qsizetype next = stop;
        if (stop < bytes.size()) {
            const bool crLf =
                bytes.at(stop) == '\r' && stop + 1 < bytes.size() && bytes.at(stop + 1) == '\n';
            end = crLf ? End::CrLf : bytes.at(stop) == '\r' ? End::Cr : End::Lf;
            next = stop + (crLf ? 2 : 1);
        }
        // New lines follow the file's own line ends; a lone CR (rare in
        // settings files, common in garbage) is never taken up.
        if ((end == End::Lf || end == End::CrLf) && !endSeen) {
            m_newLine = end;
            endSeen = true;
        }
        m_lines.push_back(makeLine(bytes.mid(start, stop - start), end, false));
        start = next;
    }
}

bool IniFile::storedInUtf8(const Line &line) const {
    return line.utf8 || !m_windows1252;
}

QString IniFile::decode(const Line &line, const QByteArray &bytes) const {
    return storedInUtf8(line) ? QString::fromUtf8(bytes) : platform::decodeWindows1252(bytes);
}

IniFile::Line IniFile::makeLine(const QByteArray &bytes, End end, bool utf8) const {
    Line line;
    line.bytes = bytes;
    line.end = end;
    line.utf8 = utf8;
    // Only ASCII characters decide a line's kind, so its bytes can be looked at
    // before decoding; the names are decoded. A byte order mark does not count.
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray trimmed =
        (storedInUtf8(line) && bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes).trimmed();
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = decode(line, trimmed.mid(1, close - 1)).trimmed();
        }
    } else if (!trimmed.startsWith(';')) {
        const qsizetype equals = bytes.indexOf('=');
        if (equals >= 0) {
            line.name = decode(line, bytes.left(equals)).trimmed();
            if (!line.name.isEmpty())
                line.kind = Kind::Key;
        }
    }
    return line;
}

// Names match without regard to case, and the first of several sections with the same name wins.
qsizetype IniFile::findSection(const QString &section) const {
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        const Line &line = m_lines[size_t(i)];
        if (line.kind == Kind::Section && line.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Searches from the header to the next section of any name. Keys above the first header, or in a
// repeated section of the same name, are therefore not found; of duplicate keys the first counts.
qsizetype IniFile::findKey(const QString &section, const QString &key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    for (size_t i = size_t(header) + 1; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Kind::Section)
            break;
        if (line.kind == Kind::Key && line.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const {
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return std::nullopt;
    const Line &line = m_lines[size_t(at)];
    return profileValue(decode(line, line.bytes.mid(line.bytes.indexOf('=') + 1)));
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
    return value(section, key).value_or(defaultValue);
}

// The default stands in both for a missing key and for text that is no integer or does not fit an
// int.
int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

// Any nonzero integer is true. Words are not understood: "true" is no integer and so gives the
// default.
bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    if (section.contains(QLatin1Char(']')) || hasLineBreak(section))
        throw std::invalid_argument("section name cannot be stored in a settings file");
    const QString keyName = key.trimmed();
    if (keyName.isEmpty() || key.contains(QLatin1Char('=')) || hasLineBreak(key) ||
        keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';')))
        throw std::invalid_argument("key name cannot be stored in a settings file");
    if (hasLineBreak(value))
        throwWriteError(QStringLiteral("the value of \"%1\" holds a line break").arg(key));

    const qsizetype at = findKey(section, key);
    if (at >= 0) {
        Line &line = m_lines[size_t(at)];
        const qsizetype equals = line.bytes.indexOf('=');
        const QString old = decode(line, line.bytes.mid(equals + 1));
        if (profileValue(old) == value)
            return; // the line stays byte for byte
        const QString keyPart = decode(line, line.bytes.left(equals + 1));
        line.bytes =
            (keyPart + leadingBlanks(old) + storedForm(value, enclosingQuote(old))).toUtf8();
        line.utf8 = true;
        return;
    }
    const QString keyLine = key + QLatin1Char('=') + storedForm(value, QChar());
    qsizetype header = findSection(section);
    if (header < 0) {
        const bool blankBefore = !m_lines.empty() && !m_lines.back().bytes.trimmed().isEmpty();
        if (blankBefore)
            insertLine(qsizetype(m_lines.size()), QString());
        insertLine(qsizetype(m_lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(qsizetype(m_lines.size()), keyLine);
        return;
    }
    // After the section's last key, so that blank lines and comments that lead
    // into the next section stay with it.
    qsizetype last = header;
    for (size_t i = size_t(header) + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
        if (m_lines[i].kind == Kind::Key)
            last = qsizetype(i);
    insertLine(last + 1, keyLine);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::insertLine(qsizetype at, const QString &text) {
    if (at > 0 && m_lines[size_t(at - 1)].end == End::None)
        m_lines[size_t(at - 1)].end = m_newLine;
    m_lines.insert(m_lines.begin() + at, makeLine(text.toUtf8(), m_newLine, true));
}

// None adds nothing, so a file whose last line was not terminated keeps that form.
QByteArray IniFile::lineEnd(End end) const {
    switch (end) {
    case End::None:
        return {};
    case End::Lf:
        return QByteArrayLiteral("\n");
    case End::CrLf:
        return QByteArrayLiteral("\r\n");
    case End::Cr:
        return QByteArrayLiteral("\r");
    }
    return {};
}

QByteArray IniFile::encodeAll() const {
    // A Windows-1252 file stays one when every line we wrote is ASCII (the same
    // bytes in both); otherwise it becomes UTF-8 as a whole.
    bool toUtf8 = false;
    if (m_windows1252)
        for (const Line &line : m_lines)
            if (line.utf8 && !isAscii(line.bytes))
                toUtf8 = true;
    QByteArray out;
    for (const Line &line : m_lines) {
        out += toUtf8 && !line.utf8 ? decode(line, line.bytes).toUtf8() : line.bytes;
        out += lineEnd(line.end);
    }
    return out;
}

void IniFile::save() {
    // A file that exists but could not be read would lose what it holds.
    if (!m_loadError.isEmpty())
        throwWriteError(m_loadError);
    const QByteArray bytes = encodeAll();
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before
    // that leaves the old settings as they were.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Taken first because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throwWriteError(reason);
    }
    if (!file.commit())
        throwWriteError(file.errorString());
}

void IniFile::throwWriteError(const QString &reason) const {
    // Both texts go into one arg() call, so a "%2" within the path is not mistaken for the place
    // of the reason.
    throw IniWriteError(QStringLiteral("Unable to write to %1: %2")
                            .arg(QDir::toNativeSeparators(m_path), reason)
                            .toStdString());
}

} // namespace platform
