// Splitting arbitrary file bytes into lines: no line holds a line end or the
// Ctrl-Z, and there is one line per line end plus an unended last line.
#include "engine/ScriptText.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextLines text = SplitTextLines(bytes);
    FUZZ_CHECK(text.opened);
    for (const QString &line : text.lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        FUZZ_CHECK(!line.contains(QChar(26)));
    }

    // Line ends are single bytes that both decodings keep as they are.
    const qsizetype end = bytes.indexOf(char(26));
    const QByteArray kept = end < 0 ? bytes : bytes.left(end);
    qsizetype ends = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept.at(i) == '\n' || kept.at(i) == '\r') {
            if (kept.at(i) == '\r' && i + 1 < kept.size() && kept.at(i + 1) == '\n')
                ++i;
            ++ends;
            lineStart = i + 1;
        }
    }
    const bool onlyByteOrderMark = kept == QByteArray("\xef\xbb\xbf");
    const bool unendedLast = lineStart < kept.size() && !onlyByteOrderMark;
    FUZZ_CHECK(text.lines.size() == ends + (unendedLast ? 1 : 0));
    return 0;
}
