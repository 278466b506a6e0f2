// The listing parser on a server's LIST data. Any bytes: every entry read has
// a name taken from one line of the listing. Lines built in the Unix and the
// MS-DOS form around any name: the name, kind and size come back exactly, the
// name's blanks included.
#include "platform/core/Windows1252.h"
#include "platform/ftp/FtpListing.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using platform::FtpEntry;
using Kind = FtpEntry::Kind;

const QDate today(2026, 12, 22);

void checkAnyListing(const QByteArray &bytes) {
    const QString text = platform::decodeWindows1252(bytes);
    for (const FtpEntry &entry : platform::parseFtpListing(bytes, today)) {
        FUZZ_CHECK(!entry.name.isEmpty());
        FUZZ_CHECK(!entry.name.contains(QLatin1Char('\n')));
        FUZZ_CHECK(text.contains(entry.name));
        FUZZ_CHECK(entry.size >= 0);
    }
}

// A name of any bytes but the line ends; a link's name cannot hold a part of
// the arrow before its target.
QByteArray nameFrom(QByteArray bytes, bool link) {
    bytes.replace('\r', 'r').replace('\n', 'n');
    if (link)
        bytes.replace('>', ')');
    return bytes.isEmpty() ? QByteArray("x") : bytes;
}

void checkBuiltLine(const uint8_t *data, size_t size) {
    if (size < 4)
        return;
    const int form = data[0] % 5; // file, folder, link (Unix); file, folder (MS-DOS)
    const qint64 fileSize = qint64(data[1]) * 65537 + data[2];
    const int day = 1 + data[3] % 28;
    const bool link = form == 2;
    const QByteArray name =
        nameFrom(QByteArray(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4)), link);
    const QByteArray sizeText = QByteArray::number(fileSize);
    QByteArray line;
    Kind kind = Kind::File;
    qint64 expectedSize = fileSize;
    switch (form) {
    case 0:
    case 1:
    case 2: {
        const char type = "-dl"[form];
        kind = form == 0 ? Kind::File : form == 1 ? Kind::Directory : Kind::SymbolicLink;
        const QByteArray when = data[3] & 0x80 ? QByteArray(" 2019") : QByteArray("12:00");
        line = type + QByteArray("rwxr-xr-x   1 owner    group ") + sizeText.rightJustified(12) +
               " Mar " + QByteArray::number(day).rightJustified(2) + ' ' + when + ' ' + name;
        if (link)
            line += " -> target";
        break;
    }
    case 3:
        line = "03-" + QByteArray::number(day).rightJustified(2, '0') + "-26  09:19AM " +
               sizeText.rightJustified(20) + ' ' + name;
        break;
    default:
        kind = Kind::Directory;
        expectedSize = 0;
        line = "03-" + QByteArray::number(day).rightJustified(2, '0') +
               "-26  09:19PM       <DIR>          " + name;
        break;
    }
    const QList<FtpEntry> entries = platform::parseFtpListing(line + "\r\n", today);
    FUZZ_CHECK(entries.size() == 1);
    FUZZ_CHECK(entries[0].name == platform::decodeWindows1252(name));
    FUZZ_CHECK(entries[0].kind == kind);
    FUZZ_CHECK(entries[0].size == expectedSize);
    FUZZ_CHECK(entries[0].modified.isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        checkAnyListing(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    else
        checkBuiltLine(data + 1, size - 1);
    return 0;
}
