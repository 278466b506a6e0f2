// Any file bytes as a settings file: a value written reads back as written,
// the file is never cut (the old bytes before a new section stay), and writing
// the same value again changes nothing.
#include "platform/ini/IniFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace fuzz {
bool isUtf8(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}
} // namespace fuzz

namespace {

QByteArray saveAndRead(platform::IniFile &ini) {
    ini.save();
    QFile file(ini.path());
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte says how many of the last bytes make the value to write.
    const size_t valueSize = std::min<size_t>(data[0] % 32, size - 1);
    const QByteArray file(reinterpret_cast<const char *>(data + 1),
                          qsizetype(size - 1 - valueSize));
    QString value = QString::fromLatin1(reinterpret_cast<const char *>(data + size - valueSize),
                                        qsizetype(valueSize));
    value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Pellwick.ini"));
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
    }
    const QString section = QStringLiteral("FTP Settings");
    const QString key = QStringLiteral("Password");
    platform::IniFile ini(path);
    ini.writeString(section, key, value);
    const QByteArray first = saveAndRead(ini);
    if (!file.toLower().contains("ftp settings")) {
        // The section is added after the old bytes, which stay as they were unless
        // a Windows-1252 file had to become UTF-8 for the value.
        const bool asciiValue = value.toLatin1() == value.toUtf8();
        if (asciiValue || fuzz::isUtf8(file))
            FUZZ_CHECK(first.startsWith(file));
        else
            FUZZ_CHECK(first.size() > file.size());
    }

    platform::IniFile back(path);
    FUZZ_CHECK(back.readString(section, key, QString()) == value);
    back.writeString(section, key, value);
    FUZZ_CHECK(saveAndRead(back) == first);
    return 0;
}
