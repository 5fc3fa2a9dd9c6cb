#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace testenv {

// A compiled message catalogue as the desktop's tools write one: entries of (original,
// translation), a context written "context\x04original", plural forms joined by NUL. The header
// entry names UTF-8 unless one is given.
inline QByteArray messageCatalog(
    QList<std::pair<QByteArray, QByteArray>> entries, bool bigEndian = false, QByteArray header = {})
{
    if (header.isNull())
        header = "Content-Type: text/plain; charset=UTF-8\n";
    entries.prepend({QByteArray(), header});
    const auto word = [bigEndian](QByteArray &out, quint32 v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        for (int i = 0; i < 4; ++i)
            out.append(bigEndian ? b[3 - i] : b[i]);
    };
    const quint32 n = quint32(entries.size());
    const quint32 originals = 28;
    const quint32 translations = originals + n * 8;
    quint32 at = translations + n * 8;
    QByteArray strings;
    QByteArray originalTable;
    QByteArray translationTable;
    for (const auto &[original, translation] : entries) {
        word(originalTable, quint32(original.size()));
        word(originalTable, at + quint32(strings.size()));
        strings += original + '\0';
    }
    for (const auto &[original, translation] : entries) {
        word(translationTable, quint32(translation.size()));
        word(translationTable, at + quint32(strings.size()));
        strings += translation + '\0';
    }
    QByteArray out;
    word(out, 0x950412de);
    word(out, 0);
    word(out, n);
    word(out, originals);
    word(out, translations);
    word(out, 0); // no hash table
    word(out, at);
    return out + originalTable + translationTable + strings;
}

// A catalogue whose every entry names a slice of one run of runBytes bytes (prefix, then fill),
// entry i starting i * step bytes into it (wrapping) and running to its end, as original and as
// translation alike: one table serves both. A few entries' worth of file stand for gigabytes of
// strings.
inline QByteArray slicedCatalog(quint32 entries, quint32 runBytes, quint32 step, const QByteArray &prefix, char fill)
{
    const auto word = [](QByteArray &out, quint32 v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.append(b, 4);
    };
    const quint32 table = 28;
    const quint32 run = table + entries * 8;
    QByteArray out;
    out.reserve(qsizetype(run) + qsizetype(runBytes));
    word(out, 0x950412de);
    word(out, 0);
    word(out, entries);
    word(out, table);
    word(out, table);
    word(out, 0);
    word(out, run);
    for (quint32 i = 0; i < entries; ++i) {
        const quint32 offset = runBytes == 0 ? 0 : quint32((quint64(i) * step) % runBytes);
        word(out, runBytes - offset);
        word(out, run + offset);
    }
    QByteArray body = prefix.left(qsizetype(runBytes));
    body.append(QByteArray(qsizetype(runBytes) - body.size(), fill));
    return out + body;
}

} // namespace testenv
