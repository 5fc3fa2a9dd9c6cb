// Typing into one long paragraph, in the editors that take free text (the support form and the
// notes), as a user would: the view on screen at its panel size, one key press at a time, each
// press followed by the repaint it causes. Prints the time per key press.
// Usage: velmora-typing-bench [characters in the paragraph] [key presses]
#include "components/animation.h"
#include "core/notch_state.h"
#include "platform/clock/manual_clock.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "settings/ui/support_view.h"
#include "today/notes_store.h"
#include "today/ui/notes_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

QString paragraph(qsizetype size, bool cjk)
{
    const QString word = cjk ? QStringLiteral("日本語の文章") : QStringLiteral("lorem ipsum ");
    QString text;
    while (text.size() < size)
        text += word;
    text.truncate(size);
    return text;
}

void typeInto(const char *name, QWidget &view, QPlainTextEdit *editor, const QString &text, int presses)
{
    view.resize(680, 260);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::printf("%s: not exposed\n", name);
    QElapsedTimer setup;
    setup.start();
    editor->setPlainText(text);
    editor->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    const qint64 setupMs = setup.elapsed();
    QList<double> ms;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(editor, Qt::Key_A);
        editor->viewport()->repaint();
        QApplication::processEvents();
        ms << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    // Ten keys that arrive together, as a fast typist's or key repeat's do, then the repaint.
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::postEvent(
            editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
        QCoreApplication::postEvent(
            editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
    }
    QApplication::processEvents();
    editor->viewport()->repaint();
    QApplication::processEvents();
    const double burstMs = double(burst.nsecsElapsed()) / 1e6;
    std::printf("%-22s %7lld chars: setting the text %5lld ms; a key press median %7.2f ms, worst %7.2f ms; "
                "ten at once %7.2f ms\n",
        name, static_cast<long long>(text.size()), static_cast<long long>(setupMs), ms.at(ms.size() / 2), ms.last(),
        burstMs);
    view.hide();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Anim::setDisabled(true);
    const qsizetype size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100'000;
    const int presses = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    for (const bool cjk : {false, true}) {
        const QString text = paragraph(size, cjk);
        {
            NotchState state;
            FakeDesktopOpener opener;
            SupportView support({opener, QStringLiteral("Linux"), QStringLiteral("0.1.0")}, state);
            typeInto(cjk ? "support form, CJK" : "support form, Latin", support, support.editor(), text, presses);
        }
        {
            QTemporaryDir dir;
            ManualClock clock;
            QuitSaves quit;
            NotesStore store(
                std::make_shared<DiskStoreFile>(dir.filePath(QStringLiteral("notes.json")), NotesStore::kFile), quit,
                {clock, dir.filePath(QStringLiteral("notes.md"))});
            NotchState state;
            NotesView notes(store, state, clock);
            // A titled note whose second line is the long paragraph: the list shows it as the preview.
            typeInto(cjk ? "notes, CJK" : "notes, Latin", notes, notes.editor(), QStringLiteral("A title\n") + text,
                presses);
        }
    }
    return 0;
}
