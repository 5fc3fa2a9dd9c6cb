// Every page as the user sees it, at the open panel's narrowest and widest and two widths
// between, on the demo's sample data: no visible widget lies outside its parent, no two visible
// siblings overlap, and no text is drawn cut short, except where a view marks a cut or an overlap
// as its own (a header title cut to one line, a file name cut in the middle, the dial's time over
// its ring). Even there no figure or duration is cut (but in a title, which names something) or
// broken across lines; the texts of a row set on one baseline stand on it; round buttons in a
// row keep their gap. The dashboard's cells show every word they draw beside a figure (the figure
// draws smaller first), and its titles and list rows show their symbols alike across the grid; a
// focus target's title keeps its first words beside its chip. What may be cut still shows what
// it must: Day Progress's working hours, the AI window's share, a focus target's time, the
// shelf's newest four. Run once with Inter and once with DejaVu Sans, whose letters are wider.
#include "agents/claude_alert_center.h"
#include "agents/demo_ai_usage.h"
#include "agents/ui/setup_agents.h"
#include "app/demo/demo_backends.h"
#include "app/focus_hooks.h"
#include "app/ui/expanded_view.h"
#include "calc/calc_history.h"
#include "calc/rates_service.h"
#include "calc/ui/setup_calc.h"
#include "components/animation.h"
#include "components/baseline_row.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "components/tool_pages.h"
#include "core/dash_tile.h"
#include "core/focus_target.h"
#include "core/notch_state.h"
#include "core/shell_actions.h"
#include "core/tab.h"
#include "dashboard/ui/cell_kit.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/setup_dashboard.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/quick_timer_model.h"
#include "focus/stopwatch_model.h"
#include "focus/ui/focus_target_column.h"
#include "focus/ui/setup_focus.h"
#include "game/ui/setup_game.h"
#include "game/zindle_run.h"
#include "insights/demo_mileage.h"
#include "insights/demo_screen_time.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/setup_insights.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_model.h"
#include "insights/wrapped_reminders.h"
#include "media/camera_controller.h"
#include "media/demo_media_players.h"
#include "media/media_controller.h"
#include "media/ui/demo_artwork.h"
#include "media/ui/setup_media.h"
#include "platform/camera/fake_camera_pipeline.h"
#include "platform/files/fake_file_locks.h"
#include "platform/files/fake_file_watch.h"
#include "platform/files/file_source.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "platform/net/fake_http_client.h"
#include "platform/pointer/fake_pointer.h"
#include "platform/power/fake_power_source.h"
#include "platform/procfs/fake_process_table.h"
#include "platform/procfs/fake_system_counters.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/setup_settings.h"
#include "settings/update_notice.h"
#include "shelf/demo_shelf.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/setup_shelf.h"
#include "support/fake_app_context.h"
#include "support/panel_font.h"
#include "support/test_env.h"
#include "today/calendar_service.h"
#include "today/reminders_service.h"
#include "today/ui/setup_today.h"
#include "today/ui/tasks_view.h"
#include "tools/demo_dev_servers.h"
#include "tools/demo_launcher_source.h"
#include "tools/demo_menu_bar_source.h"
#include "tools/dev_server_monitor.h"
#include "tools/launcher_model.h"
#include "tools/menu_bar_icons.h"
#include "tools/quick_toggles.h"
#include "tools/system_stats_monitor.h"
#include "tools/tool_shortcuts.h"
#include "tools/ui/setup_tools.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The open panel: 0.66 of the screen, 760 to 1040 wide (every screen up to 1151 wide gives 760;
// 901 is a 1366-px screen's).
const int kPanelWidths[] = {760, 853, 901, 946, 1040};
constexpr int kPanelHeight = 340;

// The words a cell sets beside its figure that still go in the narrower panels, where even the
// figure drawn at 70 % leaves them no room: panel width, font, word. "Running" beside the time
// at 70 % and the phase's tag needs a cell wider than 174 px in DejaVu Sans (a 1366-px screen's)
// and than 162 px in Inter.
struct WordMayGo
{
    int panelWidth;
    const char *font;
    const char *word;
};
const QList<WordMayGo> kWordsThatMayGo = {
    {760, "Inter", "Ready"},
    {760, "Inter", "Running"},
    {760, "Inter", "today"},
    {760, "Inter", "cursor"},
    {760, "DejaVu Sans", "Ready"},
    {760, "DejaVu Sans", "Running"},
    {760, "DejaVu Sans", "today"},
    {760, "DejaVu Sans", "cursor"},
    {853, "Inter", "Running"},
    {853, "DejaVu Sans", "Ready"},
    {853, "DejaVu Sans", "Running"},
    {901, "DejaVu Sans", "Running"},
};

// The open panel on a 1366-px screen, from which on Day Progress's working hours show.
constexpr int kHoursKeptFrom = 901;

// The least a focus target's cut title keeps of its name beside a chip with its word.
constexpr int kLeastFocusTitle = 12;

// What the walk found wrong, one line each.
class LayoutWalk
{
public:
    // panelWidth: the open panel's width, where the walk goes over one; 0 elsewhere.
    explicit LayoutWalk(QWidget *root, int panelWidth = 0)
        : m_root(root)
        , m_panelWidth(panelWidth)
    { }

    // Paints the whole tree afresh, so what each widget drew is what it draws now.
    void paint()
    {
        const QList<QWidget *> all = m_root->findChildren<QWidget *>();
        for (QWidget *w : all)
            LayoutMarks::clearElided(w);
        LayoutMarks::clearElided(m_root);
        (void)m_root->grab();
    }

    [[nodiscard]] QStringList problems()
    {
        m_problems.clear();
        visit(m_root);
        checkBaselines();
        checkSymbolsAlike();
        checkCellWords();
        checkFocusTitles();
        checkKeptTexts();
        return m_problems;
    }

private:
    static QString nameOf(const QWidget *w)
    {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += QLatin1Char('#') + w->objectName();
        if (!w->accessibleName().isEmpty())
            name += QStringLiteral(" \"") + w->accessibleName() + QLatin1Char('"');
        if (const auto *label = qobject_cast<const QLabel *>(w))
            name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
        if (const auto *line = qobject_cast<const TextLine *>(w))
            name += QStringLiteral(" \"") + line->text().left(40) + QLatin1Char('"');
        if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
            name += QStringLiteral(" \"") + button->text().left(40) + QLatin1Char('"');
        const QRect g = w->geometry();
        return name + QStringLiteral(" (%1,%2 %3x%4)").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    static QString path(const QWidget *w, const QWidget *root)
    {
        QStringList parts;
        for (const QWidget *at = w; at && at != root; at = at->parentWidget())
            parts.prepend(QString::fromLatin1(at->metaObject()->className()));
        return parts.join(QLatin1Char('/'));
    }
    [[nodiscard]] bool shown(const QWidget *w) const
    {
        return !w->isWindow() && w->isVisibleTo(m_root) && !w->size().isEmpty();
    }
    // A scroll area's content moves inside the viewport by design.
    static bool scrolls(const QWidget *parent)
    {
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        return area && area->viewport() == parent;
    }

    // Standard widgets clip a text that does not fit instead of eliding it.
    static bool clipsText(const QWidget *w)
    {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()
                && w->width() < w->sizeHint().width();
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
            return w->width() < w->sizeHint().width();
        if (const auto *button = qobject_cast<const QPushButton *>(w))
            return !button->text().isEmpty()
                && w->width() < button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        if (qobject_cast<const QComboBox *>(w))
            return w->width() < w->minimumSizeHint().width();
        return false;
    }

    // The figures a page sets with their words in a row aligned on the first text baseline.
    [[nodiscard]] QList<QWidget *> firstBaselineFigures() const
    {
        QList<QWidget *> out;
        for (auto *cell : m_root->findChildren<Dashboard::AIUsageCell *>())
            out << cell->tokens();
        for (auto *cell : m_root->findChildren<Dashboard::PomodoroCell *>())
            out << cell->time();
        for (auto *cell : m_root->findChildren<Dashboard::DayProgressCell *>())
            out << cell->amount();
        for (auto *page : m_root->findChildren<TasksView *>())
            out << page->openCountLine();
        return out;
    }

    static bool isText(const QWidget *w)
    {
        return qobject_cast<const TextLine *>(w) || qobject_cast<const StatusTag *>(w);
    }

    // Each such row's shown texts, their baselines mapped onto the root, within a pixel.
    void checkBaselines()
    {
        const QList<BaselineRow *> rows = m_root->findChildren<BaselineRow *>();
        for (QWidget *figure : firstBaselineFigures())
            if (shown(figure) && std::none_of(rows.cbegin(), rows.cend(), [figure](const BaselineRow *row) {
                    return row->indexOf(figure) >= 0;
                }))
                m_problems << QStringLiteral("not in a row on its baseline: %1 in %2")
                                  .arg(nameOf(figure), path(figure, m_root));
        for (const BaselineRow *row : rows) {
            QStringList names;
            double high = std::numeric_limits<double>::max();
            double low = std::numeric_limits<double>::lowest();
            for (int i = 0; i < row->count(); ++i) {
                QWidget *w = row->itemAt(i)->widget();
                if (!w || !isText(w) || !w->isVisibleTo(m_root) || !shown(w))
                    continue;
                const double y = QPointF(w->mapTo(m_root, QPoint())).y() + BaselineRow::baselineOf(w);
                high = std::min(high, y);
                low = std::max(low, y);
                names << QStringLiteral("%1 at %2").arg(nameOf(w)).arg(y, 0, 'f', 1);
            }
            if (names.size() > 1 && low - high >= 1.0)
                m_problems << QStringLiteral("baselines %1 px apart: %2")
                                  .arg(low - high, 0, 'f', 1)
                                  .arg(names.join(QStringLiteral(", ")));
        }
    }

    // Across the dashboard's grid, both rows, the section titles show their icons alike, and the
    // lists' rows their glyphs.
    void checkSymbolsAlike()
    {
        for (const DashboardView *view : m_root->findChildren<DashboardView *>()) {
            QStringList iconsShown, iconsGone, glyphsShown, glyphsGone;
            for (const QList<QWidget *> &row : view->cellFrames()) {
                for (const QWidget *frame : row) {
                    for (const SectionTitle *title : frame->findChildren<SectionTitle *>())
                        if (title->icon() && shown(title))
                            (title->icon()->isVisibleTo(title) ? iconsShown : iconsGone) << title->titleLine()->text();
                    for (const Dashboard::Glyph *glyph : frame->findChildren<Dashboard::Glyph *>())
                        if (shown(glyph->parentWidget()))
                            (glyph->isVisibleTo(glyph->parentWidget()) ? glyphsShown : glyphsGone)
                                << frame->objectName();
                }
            }
            if (!iconsShown.isEmpty() && !iconsGone.isEmpty())
                m_problems << QStringLiteral("section icons shown by %1, not by %2 in one grid of tiles")
                                  .arg(iconsShown.join(QStringLiteral(", ")), iconsGone.join(QStringLiteral(", ")));
            glyphsShown.removeDuplicates();
            glyphsGone.removeDuplicates();
            if (!glyphsShown.isEmpty() && !glyphsGone.isEmpty())
                m_problems << QStringLiteral("row glyphs shown in %1, not in %2 in one grid of tiles")
                                  .arg(glyphsShown.join(QStringLiteral(", ")), glyphsGone.join(QStringLiteral(", ")));
        }
    }

    // The words the dashboard's cells set beside their figures, each with its cell.
    [[nodiscard]] QList<QPair<QWidget *, QWidget *>> cellWords() const
    {
        using namespace Dashboard;
        QList<QPair<QWidget *, QWidget *>> out;
        for (auto *cell : m_root->findChildren<PomodoroCell *>())
            out << qMakePair(static_cast<QWidget *>(cell), static_cast<QWidget *>(cell->statusText()))
                << qMakePair(static_cast<QWidget *>(cell), static_cast<QWidget *>(cell->tag()));
        for (auto *cell : m_root->findChildren<AIUsageCell *>())
            out << qMakePair(static_cast<QWidget *>(cell), static_cast<QWidget *>(cell->todayLine()));
        for (auto *cell : m_root->findChildren<DayProgressCell *>())
            out << qMakePair(static_cast<QWidget *>(cell), static_cast<QWidget *>(cell->label()))
                << qMakePair(static_cast<QWidget *>(cell), static_cast<QWidget *>(cell->mileage()->cursorWord()));
        return out;
    }

    static QString wordOf(const QWidget *w)
    {
        if (const auto *line = qobject_cast<const TextLine *>(w))
            return line->text();
        if (const auto *tag = qobject_cast<const StatusTag *>(w))
            return tag->shownText();
        return {};
    }

    // A word of a shown cell that is not shown, unless named as one that may go at this width.
    void checkCellWords()
    {
        const QString font = QFontInfo(NotchTheme::font(13)).family();
        for (const auto &[cell, word] : cellWords()) {
            const QString text = wordOf(word);
            if (!shown(cell) || text.isEmpty() || (word->isVisibleTo(m_root) && !word->size().isEmpty()))
                continue;
            const bool named = std::any_of(kWordsThatMayGo.cbegin(), kWordsThatMayGo.cend(), [&](const WordMayGo &w) {
                return w.panelWidth == m_panelWidth && font == QLatin1String(w.font)
                    && text.compare(QLatin1String(w.word), Qt::CaseInsensitive) == 0;
            });
            if (!named)
                m_problems << QStringLiteral("the word \"%1\" gave way in %2 (%3 px wide)")
                                  .arg(text, QString::fromLatin1(cell->metaObject()->className()))
                                  .arg(cell->width());
        }
    }

    // A focus target's title cut to fewer than its first kLeastFocusTitle characters while the
    // chip beside it keeps its word.
    void checkFocusTitles()
    {
        for (const FocusTargetColumn *column : m_root->findChildren<FocusTargetColumn *>()) {
            if (!shown(column))
                continue;
            for (int i = 0; i < column->candidates().size(); ++i) {
                const QString title = column->candidates().at(i).target.title;
                const QString drawn = column->rowShownTitle(i);
                if (drawn == title || !column->rowChipHasWord(i))
                    continue;
                const QString kept = drawn.endsWith(QChar(0x2026)) ? drawn.chopped(1).trimmed() : drawn;
                if (kept.size() < kLeastFocusTitle)
                    m_problems << QStringLiteral("focus target \"%1\" drawn \"%2\" beside the chip \"%3\"")
                                      .arg(title, drawn, column->rowButtonText(i));
            }
        }
    }

    // The figures and words the pages must keep where they may be cut: Day Progress's working
    // hours from a 1366-px screen's panel up, and at every width the AI cell's share of its
    // window, the time in each focus target's subtitle that has one (some of every other
    // subtitle), and the shelf's newest four tiles, each with some of its icon inside the cell
    // (its edge clips what runs past it).
    void checkKeptTexts()
    {
        using namespace Dashboard;
        const auto firstShown = [](const TextLine *line) {
            const QStringList lines = line->shownLines();
            return lines.isEmpty() ? QString() : lines.first();
        };
        for (const DayProgressCell *cell : m_root->findChildren<DayProgressCell *>()) {
            const TextLine *hours = cell->window();
            const QString first = hours->text().section(QLatin1Char(' '), 0, 0);
            if (m_panelWidth >= kHoursKeptFrom && shown(cell)
                && (!hours->isVisibleTo(m_root) || hours->width() <= 0 || !firstShown(hours).startsWith(first)))
                m_problems
                    << QStringLiteral("Day Progress's hours \"%1\" not shown: %2").arg(hours->text(), nameOf(hours));
        }
        for (const AIUsageCell *cell : m_root->findChildren<AIUsageCell *>()) {
            const TextLine *line = cell->windowLine();
            const qsizetype percent = line->text().indexOf(QLatin1Char('%'));
            if (shown(cell) && percent > 0
                && (!line->isVisibleTo(m_root) || !firstShown(line).startsWith(line->text().left(percent + 1))))
                m_problems << QStringLiteral("the AI window's share gone: \"%1\" drawn \"%2\"")
                                  .arg(line->text(), firstShown(line));
        }
        for (const FocusTargetColumn *column : m_root->findChildren<FocusTargetColumn *>()) {
            if (!shown(column))
                continue;
            for (int i = 0; i < column->candidates().size(); ++i) {
                const FocusTarget &target = column->candidates().at(i).target;
                const QString &subtitle = target.subtitle;
                const QString drawn = column->rowShownSubtitle(i);
                const auto hasFigure = [](const QString &text) {
                    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    return std::any_of(
                        words.cbegin(), words.cend(), [](const QString &w) { return LayoutMarks::isFigure(w); });
                };
                const bool time = target.kind == FocusTarget::Kind::event && hasFigure(subtitle);
                if (!subtitle.isEmpty() && (drawn.isEmpty() || (time && !hasFigure(drawn))))
                    m_problems << QStringLiteral("focus target subtitle \"%1\" drawn \"%2\"").arg(subtitle, drawn);
            }
        }
        for (const ShelfCell *cell : m_root->findChildren<ShelfCell *>()) {
            const QWidget *frame = cell->parentWidget();
            if (!shown(cell) || !frame || cell->count()->isHidden())
                continue;
            const int newest = std::min<int>(ShelfCell::kTiles, cell->count()->text().toInt());
            int seen = 0;
            for (const ShelfFileTile *tile : cell->tiles()) {
                const QRect inFrame(tile->mapTo(frame, QPoint()), tile->size());
                const int iconLeft = inFrame.left() + (ShelfFileTile::kWidth - ShelfFileTile::kIconSide) / 2;
                if (tile->isVisibleTo(m_root) && iconLeft <= frame->rect().right())
                    ++seen;
            }
            if (seen < newest)
                m_problems << QStringLiteral("the shelf shows %1 of its newest %2 (cell %3 px wide)")
                                  .arg(seen)
                                  .arg(newest)
                                  .arg(frame->width());
        }
    }

    // Two lines of a wrapped text that part a figure from what is written apart onto it ("2h"
    // and "34m").
    static bool breaksFigure(const QWidget *w)
    {
        const auto *line = qobject_cast<const TextLine *>(w);
        if (!line)
            return false;
        const QStringList lines = line->shownLines();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList before = lines[i - 1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList after = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!before.isEmpty() && !after.isEmpty() && LayoutMarks::isFigure(before.last())
                && LayoutMarks::isFigure(after.first()))
                return true;
        }
        return false;
    }

    // Round buttons side by side in a row, closer than the gap either keeps.
    void checkGap(QWidget *a, QWidget *b)
    {
        const std::optional<int> gapA = LayoutMarks::gapOf(a);
        const std::optional<int> gapB = LayoutMarks::gapOf(b);
        if (!gapA || !gapB)
            return;
        const QRect ra = a->geometry();
        const QRect rb = b->geometry();
        if (ra.bottom() < rb.top() || rb.bottom() < ra.top())
            return; // not in one row
        const int apart = std::max(rb.left() - ra.right(), ra.left() - rb.right()) - 1;
        const int gap = std::min(*gapA, *gapB);
        if (apart < gap)
            m_problems << QStringLiteral("round buttons %1 px apart, their gap is %2: %3 and %4 in %5")
                              .arg(apart)
                              .arg(gap)
                              .arg(nameOf(a), nameOf(b), path(a, m_root));
    }

    void visit(QWidget *parent)
    {
        QList<QWidget *> children;
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && shown(w))
                children << w;
        for (int i = 0; i < children.size(); ++i) {
            QWidget *w = children[i];
            const QString where = path(w, m_root);
            if (!scrolls(parent) && !LayoutMarks::mayOverlap(w) && !parent->rect().contains(w->geometry()))
                m_problems << QStringLiteral("outside its parent %1: %2 in %3").arg(nameOf(parent), nameOf(w), where);
            for (int j = i + 1; j < children.size(); ++j) {
                QWidget *other = children[j];
                if (LayoutMarks::mayOverlap(w) || LayoutMarks::mayOverlap(other))
                    continue;
                if (w->geometry().intersects(other->geometry()))
                    m_problems << QStringLiteral("overlap: %1 and %2 in %3").arg(nameOf(w), nameOf(other), where);
                checkGap(w, other);
            }
            for (const QString &part : LayoutMarks::elidedParts(w))
                if (!LayoutMarks::mayElide(w, part))
                    m_problems << QStringLiteral("cut (%1): %2 in %3").arg(part, nameOf(w), where);
            // A title names something (an event, a task, a tool) and may be cut anywhere.
            for (const QString &cut : LayoutMarks::figureCuts(w))
                if (!cut.startsWith(QStringLiteral("title ")))
                    m_problems << QStringLiteral("cut inside a figure, %1: %2 in %3").arg(cut, nameOf(w), where);
            if (breaksFigure(w))
                m_problems << QStringLiteral("a figure broken across lines: %1 \"%2\" in %3")
                                  .arg(nameOf(w), qobject_cast<TextLine *>(w)->shownLines().join(QStringLiteral(" / ")),
                                      where);
            if (clipsText(w))
                m_problems << QStringLiteral("clipped: %1 in %2").arg(nameOf(w), where);
            visit(w);
        }
    }

    QWidget *m_root;
    int m_panelWidth;
    QStringList m_problems;
};

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    Anim::Ticker::instance().advance(5);
}

// The areas the app sets up in a demo, over fakes where the demo would ask the desktop: the demo's
// calendar day, to-dos, notes, shelf files, music, agents' usage, dev servers, tray icons,
// launcher row, screen time and calculator history.
class DemoWorld
{
public:
    DemoWorld()
    {
        Clock &clock = ctx.clock;
        const QDateTime now = clock.now();
        FocusHooks::seedDemoBlocks(ctx.store, now);
        ctx.settings.setEnabledTabs(QSet<Tab>(Tabs::all().begin(), Tabs::all().end()));

        TodayContext today {.app = ctx.app, .quit = m_quit};
        today.presetEvents = today.presetReminders = PresetCalendar::sampleDay(now);
        today.tasks = std::make_shared<MemoryStoreFile>(
            scratch + QStringLiteral("/tasks.json"), TaskStore::encode(TaskStore::sampleItems(now)), now);
        today.notes = std::make_shared<MemoryStoreFile>(
            scratch + QStringLiteral("/notes.json"), NotesStore::encode(NotesStore::sampleNotes(now)), now);
        m_today = setupToday(today);

        m_camera
            = Lazy<CameraController>([this] { return std::make_unique<CameraController>(cameraPipeline, ctx.clock); });
        m_media = setupMedia({ctx.app, players, network, m_camera});

        counters.cpu = QList<CpuTimes> {{100, 0, 100, 800, 0, 0, 0, 0}};
        counters.mem = MemoryFigures {16ll << 30, 9ll << 30};
        counters.disk = DiskSpace {250'000'000'000, 1'000'000'000'000};
        counters.net = NetworkTotals {0, 0};
        m_monitors = setupSystemMonitors({ctx.app, counters, power, listeners, signaller, trayIcons, 0});
        m_focus = setupFocus({.app = ctx.app, .shell = m_shell});

        ShelfContext shelf {.app = ctx.app, .quit = m_quit};
        shelf.file = std::make_shared<MemoryStoreFile>(scratch + QStringLiteral("/shelf.json"));
        shelf.watchDownloads = false;
        shelf.watchScreenshots = false;
        m_shelf = setupShelf(shelf);
        DemoShelf::Sources samples;
        samples.sampleFolder = QStringLiteral(VELMORA_SOURCE_DIR "/resources/samples");
        samples.installedDesktopFile
            = QStringLiteral(VELMORA_SOURCE_DIR "/resources/desktop/com.halvardon.Velmora.desktop");
        DemoShelf::shelve(*m_shelf.store, DemoShelf::urls(samples));

        m_agents = setupAgents({ctx.app, processes, FileSource::system(), eventsWatch, locks, hooks, scratch, {},
            [](AIUsageModel::Dependencies deps) { return std::make_unique<DemoAIUsageModel>(std::move(deps)); }});
        m_agents.usage->start();

        m_insights = setupInsights({.app = ctx.app,
            .screenTime = screenTime,
            .mileage = mileage,
            .pointer = pointer,
            .usage = *m_agents.usage,
            .recapSources = WrappedSources::Make(WrappedSources::demo),
            .shell = m_shell});

        QHash<QuickToggle, ToggleBackend *> toggles;
        for (QuickToggle t : QuickToggleNames::all())
            toggles.insert(t, new DemoToggleBackend(t, new FakeToggleBackend));
        m_desktopTools = setupDesktopTools({ctx.app, launcher, toggles, scratch});
        m_calc = setupCalc({ctx.app, network, CalcHistoryStore::Samples(&DemoMode::calcHistory)});
        shortcuts = std::make_unique<ToolShortcuts>(ctx.store, keys);
        m_settings = setupSettings({.app = ctx.app,
            .network = network,
            .shortcuts = *shortcuts,
            .toggles = *m_desktopTools.toggles,
            .hooks = hooks,
            .checkForUpdates = [] {},
            .shell = m_shell});
        m_game = setupGame({ctx.app});

        DashboardModels m {ctx.settings, clock, ctx.opener};
        m.history = &ctx.history;
        m.calendar = m_today.calendar.get();
        m.pomodoro = m_focus.pomodoro.get();
        m.tasks = m_today.tasks.get();
        m.notes = m_today.notes.get();
        m.reminders = m_today.reminders.get();
        m.media = m_media.controller.get();
        m.ai = m_agents.usage.get();
        m.stats = m_monitors.stats.get();
        m.devServers = m_monitors.devServers.get();
        m.shelf = m_shelf.store.get();
        m.screenTime = &screenTime;
        m.mileage = &mileage;
        m.launcher = m_desktopTools.launcher.get();
        m.toggles = m_desktopTools.toggles.get();
        m.saveMileageCard = [](double) { return DashboardModels::CardWrite(); };
        m.shareMileage = [](const QRect &, std::function<void()>) {};
        m_dashboard.emplace(setupDashboard(m));
        m_today.start(ctx.app);
        // The dev servers come from a scan on the monitor's worker: in before any page is walked.
        m_monitors.devServers->refresh();
        m_monitors.devServers->waitForIdle();
        settle();
    }

    ~DemoWorld()
    {
        for (Tab tab : Tabs::all())
            ToolPages::registerPage(tab, {});
    }

    [[nodiscard]] SettingsServices settingsServices()
    {
        return SettingsServices {
            .settings = ctx.settings,
            .opener = ctx.opener,
            .clock = ctx.clock,
            .hooks = hooks,
            .updates = m_settings.updates.get(),
            .canCheckForUpdates = true,
            .checkForUpdates = [] {},
            .emailSupport = [] {},
            .openWrapped = [] {},
            .calendarFolder = [] { return QString(); },
            .chooseCalendarFolder = [] {},
            .useCalendarServer = [] {},
            .shortcuts = [this]() -> ToolShortcuts & { return *shortcuts; },
            .toggles = [this]() -> QuickToggles & { return *m_desktopTools.toggles; },
        };
    }

    QString scratch = testenv::freshDir(QStringLiteral("page-layout"));
    // A weekday morning, before the sample day's first meeting.
    [[nodiscard]] const ShellActions &shell() const { return m_shell; }
    [[nodiscard]] PomodoroModel &pomodoro() { return *m_focus.pomodoro; }
    FakeAppContext ctx {scratch + QStringLiteral("/wrapped-history.json"), QDateTime(QDate(2026, 12, 8), QTime(8, 40))};
    FakeHttpClient network;
    FakeCameraPipeline cameraPipeline;
    DemoMediaPlayers players {ctx.clock, &DemoArtwork::draw};
    FakeSystemCounters counters;
    FakePowerSource power;
    DemoListenerTable listeners {QDir::homePath()};
    DemoProcessSignaller signaller;
    DemoMenuBarSource trayIcons;
    FakeProcessTable processes;
    FakeFileWatch eventsWatch;
    FakeFileLocks locks;
    DemoAgentHooks hooks {false, scratch + QStringLiteral("/claude-settings.json")};
    FakePointerMotion pointer;
    DemoScreenTime screenTime {ctx.clock};
    DemoMileage mileage {ctx.clock};
    DemoLauncherSource launcher;
    FakeGlobalKeys keys;
    std::unique_ptr<ToolShortcuts> shortcuts;
    NotchState state;

private:
    QuitSaves m_quit; // before the stores, which leave it as they go
    TodayArea m_today;
    Lazy<CameraController> m_camera;
    MediaArea m_media;
    SystemMonitorsArea m_monitors;
    ShellActions m_shell;
    FocusArea m_focus;
    ShelfArea m_shelf;
    AgentsArea m_agents;
    InsightsArea m_insights;
    DesktopToolsArea m_desktopTools;
    CalcArea m_calc;
    SettingsArea m_settings;
    GameArea m_game;
    std::optional<DashboardArea> m_dashboard;
};

class PageLayout : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Anim::setDisabled(true);
        world = new DemoWorld;
    }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
        Anim::setDisabled(false);
    }
    void SetUp() override
    {
        if (const auto why = panelfont::missing())
            GTEST_SKIP() << *why;
    }

    // Walks the open panel on each tool at each width; a tool's findings name it and the width.
    static QStringList walkPanel(const QList<Tab> &tabs, const QString &label = {})
    {
        QStringList found;
        NotchState &state = world->state;
        for (const int width : kPanelWidths) {
            state.setNotchSize({185, 32});
            state.setPanelSize({double(width), double(kPanelHeight)});
            QWidget host;
            host.setAttribute(Qt::WA_DontShowOnScreen);
            host.resize(width, kPanelHeight);
            state.setTab(tabs.first());
            auto *panel = new ExpandedView(state, world->ctx.settings, world->shell(), &host);
            panel->setGeometry(0, 0, width, kPanelHeight);
            host.show();
            for (Tab tab : tabs) {
                state.setTab(tab);
                settle();
                LayoutWalk walk(&host, width);
                walk.paint();
                for (const QString &p : walk.problems())
                    found << QStringLiteral("%1 at %2: %3")
                                 .arg(label.isEmpty() ? Tabs::rawValue(tab) : label)
                                 .arg(width)
                                 .arg(p);
            }
        }
        return found;
    }

    static inline DemoWorld *world = nullptr;
};

QString report(const QStringList &found)
{
    return QStringLiteral("%1 finding(s):\n  ").arg(found.size()) + found.join(QStringLiteral("\n  "));
}

TEST_F(PageLayout, EveryToolPageAtEveryPanelWidth)
{
    QList<Tab> tools = Tabs::all();
    tools.removeAll(Tab::dashboard);
    const QStringList found = walkPanel(tools);
    EXPECT_TRUE(found.isEmpty()) << report(found).toStdString();
}

TEST_F(PageLayout, TheDashboardWithEitherTileSetAtEveryPanelWidth)
{
    const QList<QList<DashTile>> sets = {DashTiles::defaultLayout(),
        {DashTile::music, DashTile::aiUsage, DashTile::systemStats, DashTile::shelf, DashTile::screenTime,
            DashTile::devServers, DashTile::today, DashTile::launcher}};
    QStringList found;
    for (const QList<DashTile> &tiles : sets) {
        world->ctx.settings.setDashboardTiles(tiles);
        QStringList names;
        for (DashTile t : tiles)
            names << DashTiles::rawValue(t);
        found << walkPanel({Tab::dashboard}, QStringLiteral("dashboard [%1]").arg(names.join(QLatin1Char(','))));
    }
    // Once more with the timer running: "Running" is the Pomodoro cell's longest word.
    world->ctx.settings.setDashboardTiles(DashTiles::defaultLayout());
    world->pomodoro().toggleFromMenu();
    found << walkPanel({Tab::dashboard}, QStringLiteral("dashboard, the timer %1").arg(world->pomodoro().statusText()));
    world->pomodoro().stop();
    EXPECT_TRUE(found.isEmpty()) << report(found).toStdString();
}

TEST_F(PageLayout, EverySettingsPage)
{
    SettingsView view(world->settingsServices());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QStringList found;
    const QMetaEnum pages = QMetaEnum::fromType<AppSettings::SettingsTab>();
    for (int i = 0; i < pages.keyCount(); ++i) {
        world->ctx.settings.setSettingsTab(AppSettings::SettingsTab(pages.value(i)));
        settle();
        LayoutWalk walk(&view);
        walk.paint();
        for (const QString &p : walk.problems())
            found << QStringLiteral("settings %1: %2").arg(QString::fromLatin1(pages.key(i)), p);
    }
    EXPECT_TRUE(found.isEmpty()) << report(found).toStdString();
}

} // namespace
