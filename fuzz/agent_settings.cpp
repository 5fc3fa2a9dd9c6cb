// The agent settings file the hook installer edits: whatever it holds, installing leaves every
// member but the hook group as it was, the hook is then found, and removing it finds it gone. A
// pipe, a device or a huge file in its place is refused and left as it is.
#include "agents/claude_hooks.h"
#include "agents/exact_json.h"
#include "fuzz_support.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QByteArray memberText(const ExactJson &document, const QString &key)
{
    const ExactJson *m = document.member(key);
    return m ? m->toIndentedJson() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    static const ClaudeHookFiles files {
        fuzz::folder() + QStringLiteral("/claude/settings.json"), fuzz::folder() + QStringLiteral("/events.jsonl")};
    const QString &path = files.settings;
    const QByteArray text = fuzz::bytes(data, size);

    const auto before = ExactJson::parseObject(text);
    if (before) {
        // Written out and read again, the document writes out the same.
        const QByteArray once = before->toIndentedJson();
        const auto again = ExactJson::parseObject(once);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->toIndentedJson() == once);
    }

    // Something that is no file in the settings' place is never read nor written over.
    if (fuzz::placeFile(path, text) != fuzz::Shape::file) {
        FUZZ_CHECK(!ClaudeHooks::install(files));
        FUZZ_CHECK(!ClaudeHooks::isInstalled(files));
        FUZZ_CHECK(fuzz::shapeOf(text) == fuzz::Shape::sparse ? QFileInfo(path).size() == qint64(2) << 30
                                                              : !QFileInfo(path).isFile());
        return 0;
    }
    if (!ClaudeHooks::install(files))
        return 0;
    // Only a document, or a file of nothing but blanks, may be rewritten.
    FUZZ_CHECK(before.has_value() || std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }));
    FUZZ_CHECK(ClaudeHooks::isInstalled(files));
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    const auto after = ExactJson::parseObject(f.readAll());
    FUZZ_CHECK(after.has_value());
    if (before)
        for (const auto &[key, value] : before->members)
            if (key != QLatin1String("hooks"))
                FUZZ_CHECK(memberText(*after, key) == value.toIndentedJson());
    FUZZ_CHECK(ClaudeHooks::uninstall(files));
    FUZZ_CHECK(!ClaudeHooks::isInstalled(files));
    return 0;
}
