#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// A write of a settings file that the system refused (a folder that is missing
// or is a file, a full disk, a file that could not be read and so must not be
// replaced). what() is UTF-8 text that names the file.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file with the rules of the profile functions: "[Section]" lines
// open sections, "Key=Value" lines hold values, names match without regard to
// case (blanks around them do not count), the first of two equal names wins,
// and a missing file, section or key reads as absent.
//
// The file is read whole when the object is made; writes change the copy in
// memory and save() puts the whole file in place at once. A write of a value
// that the key already holds changes nothing; another value replaces the old
// one in the key's line (the part before '=', the blanks after it and the
// quotes around the old value stay), or the key is added after the last key of
// its section, or the section at the end of the file. Every other line keeps
// its bytes and its line end; the one exception is a last line without a line
// end, which gets one when a line is added after it. Added lines end in CR LF,
// or in LF when that is how the file's own lines end.
//
// Values are read as the profile functions read them: the text after the
// first '=', blanks (spaces and tabs) around it dropped, then one pair of
// matching enclosing quotes (single or double) removed, so that a file edited
// by hand ("Port = 2121", "Username = 'bob'") reads as meant. A value that
// would not survive that (blanks at its ends, or enclosing quotes of its own)
// is written enclosed in double quotes, so that every value reads back
// exactly as it was written.
// Lines whose first non-blank character is ';' are comments. Lines that are
// neither section, key nor comment are kept and otherwise ignored.
//
// Encoding: the file is read as UTF-8 when it is valid UTF-8, else as
// Windows-1252; lines it writes are UTF-8, and each line is read in the
// encoding it is stored in. When a Windows-1252 file gets a line with
// characters outside ASCII, the whole file is turned into UTF-8 at that save
// (the text of every line is kept, not its bytes), so that it stays one encoding.
class IniFile {
public:
    // Bigger files are not settings files: they read as empty and are never
    // rewritten (save() refuses), so nothing in them is lost.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // A whole number in decimal, or in hexadecimal after "0x", with an optional
    // sign and blanks around it; anything else (or out of range) gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer; any value but 0 is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // A value cannot hold a line break, which would start a line of its own (a
    // key or section that was never written): such a value is refused with
    // IniWriteError and nothing is changed. A section name holding ']' or a line
    // break, and a key name that is empty or holds '=' or a line break or starts
    // with '[' or ';', cannot be stored either (std::invalid_argument).
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Writes the whole file to a new file and moves it into place, so that a
    // crash or a full disk leaves the old file whole. Throws IniWriteError.
    void save();

private:
    enum class Kind : quint8 { Other, Section, Key };
    enum class End : quint8 { None, Lf, CrLf, Cr };
    struct Line {
        QByteArray bytes; // without its line end
        QString name;     // trimmed section or key name
        End end = End::None;
        Kind kind = Kind::Other;
        bool utf8 = false; // written by us: UTF-8 whatever the file's encoding
    };

    void load();
    void parse(const QByteArray &bytes);
    bool storedInUtf8(const Line &line) const;
    // Bytes of the line, in the encoding the line is stored in.
    QString decode(const Line &line, const QByteArray &bytes) const;
    Line makeLine(const QByteArray &bytes, End end, bool utf8) const;
    qsizetype findSection(const QString &section) const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    qsizetype findKey(const QString &section, const QString &key) const;
    void insertLine(qsizetype at, const QString &text);
    QByteArray encodeAll() const;
    QByteArray lineEnd(End end) const;
    [[noreturn]] void throwWriteError(const QString &reason) const;

    QString m_path;
    std::vector<Line> m_lines;
    QString m_loadError; // why the file as it stands could not be read
    End m_newLine = End::CrLf;
    bool m_windows1252 = false;
};

} // namespace platform
