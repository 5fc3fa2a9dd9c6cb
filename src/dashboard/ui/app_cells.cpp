/*
 * Builds two dashboard cells: a paged row of app icons and a grid of quick toggles. Each cell
 * makes a fresh set of buttons when its model or settings announce a change and hands them to a
 * row or grid widget, which retires the old ones and places the new ones. A tap goes to the model,
 * and failures come back as signals shown in the cell's notice line. Shadows and glows reach
 * beyond the buttons, so a widget underneath paints them. Either model may be null; the cell then
 * shows its empty text.
 */
#include "dashboard/ui/cells.h"

#include "components/animation.h"
#include "components/buttons.h"
#include "components/drop_shadow.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/notch_state.h"
#include "dashboard/ui/cell_kit.h"
#include "tools/launcher_model.h"
#include "tools/quick_toggles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Dashboard {
namespace {

constexpr int kIconSide = 32;
constexpr double kIconRadius = 8;
constexpr double kIconSpacing = 7;
// Enters the icon size: the side is chosen so that gaps of at least this width still fit.
constexpr double kMinIconSpacing = 3;

// The corner radius keeps its proportion when a narrow cell shrinks the icons.
double iconRadius(const QRectF &icon)
{
    // An icon shrunk from 32 to 16 gets a radius of 4 instead of 8.
    return kIconRadius * icon.width() / kIconSide;
}

QPainterPath roundedShape(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The unused radius gives this the signature a DropShadow takes for its shape.
QPainterPath circleShape(const QRectF &rect, double)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// One application: its icon in a rounded square; a tap opens it.
class AppButton final : public TapArea
{
public:
    AppButton(const LauncherApp &app, std::function<void()> open, QWidget *parent)
        : TapArea(std::move(open), parent)
        , m_icon(Icons::appIcon(app.iconName))
    {
        setFixedSize(kIconSide, kIconSide);
        setToolTip(app.name);
        setAccessibleName(app.name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        applyPress(p);
        // Rounds the corners of whatever is drawn next, the theme's icon as well as the
        // substitute.
        p.setClipPath(roundedShape(QRectF(rect()), iconRadius(QRectF(rect()))));
        // An app without an icon gets a plain surface with a generic symbol, 18 high at full size
        // and scaled with the button, so 9 on a side of 16.
        if (m_icon.isNull()) {
            p.fillRect(rect(), NotchTheme::surfaceStrong());
            Icons::paint(p, QRectF(rect()), QStringLiteral("app.fill"), 18.0 * width() / kIconSide,
                NotchTheme::secondaryLabel());
            return;
        }
        m_icon.paint(&p, rect());
    }

private:
    QIcon m_icon;
};

} // namespace

// The icons of one page, centred, each over its shadow; the gaps narrow when a narrow cell
// cannot hold five at the full spacing, and below the narrowest gap the icons shrink: an icon is
// never cut by the cell's edge.
class AppRow final : public QWidget
{
public:
    explicit AppRow(QWidget *parent)
        : QWidget(parent)
        , m_shadow({QColor(0, 0, 0, 89), 3, QPointF(0, 2)},
              [](const QRectF &r, double radius) { return roundedShape(r, radius); })
    {
        // Leaves room for the shadow above and below the icons. The row paints the shadows itself,
        // and what passes its own edge would be cut off.
        setFixedHeight(kIconSide + int(std::ceil(m_shadow.reach())) * 2);
        // The width is ignored as a wish, so the row takes what the cell gives it and fits the
        // icons in, instead of forcing the cell wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Expects buttons that are already children of this row. The old ones vanish at once but are
    // deleted later, and the new ones are shown explicitly, because a child added to a visible
    // parent stays hidden until then.
    void set(QList<AppButton *> buttons)
    {
        for (AppButton *b : std::as_const(m_buttons)) {
            b->hide();
            b->deleteLater(); // the tap that changed the row may still run inside one
        }
        m_buttons = std::move(buttons);
        for (AppButton *b : std::as_const(m_buttons))
            b->show();
        place();
        update();
    }
    [[nodiscard]] QList<QWidget *> buttons() const { return {m_buttons.cbegin(), m_buttons.cend()}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    // A parent is painted before its children, so the shadows end up beneath the icons. Their
    // rectangles come from the buttons' current geometry, so place() must have run before.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (const AppButton *b : m_buttons)
            m_shadow.paint(p, QRectF(b->geometry()), iconRadius(QRectF(b->geometry())));
    }

private:
    void place()
    {
        const int n = int(m_buttons.size());
        // The largest side that leaves the narrowest gaps: five icons in 150 give (150 − 12) / 5 =
        // 27.6, so 27, while from 172 on they keep the full 32. An empty row skips the division,
        // and the lower bound of 1 keeps the side positive before the row has a width.
        const int side = n == 0
            ? kIconSide
            : std::clamp(int(std::floor((width() - std::max(n - 1, 0) * kMinIconSpacing) / n)), 1, kIconSide);
        const double gap = fittedSpacing(width(), n, side, kIconSpacing);
        const double total = n * side + std::max(n - 1, 0) * gap;
        double x = (width() - total) / 2;
        const int y = (height() - side) / 2;
        for (AppButton *b : std::as_const(m_buttons)) {
            b->setFixedSize(side, side);
            // Each position is rounded from the exact x, so rounding errors do not add up along
            // the row.
            b->move(int(std::round(x)), y);
            x += side + gap;
        }
    }

    QList<AppButton *> m_buttons;
    DropShadow m_shadow;
};

// --- Launcher

PageDots::PageDots(QWidget *parent)
    : QWidget(parent)
    , m_at(NotchTheme::snappy, 0, [this] { update(); })
{
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void PageDots::set(int pages, int shown)
{
    if (pages == m_pages && shown == m_shown)
        return;
    // Compared before m_pages is overwritten. A page count below 1 is treated as 1, so there is
    // always one dot. While the dots are hidden the position jumps, as nobody would see it slide.
    const bool samePages = std::max(pages, 1) == m_pages;
    m_pages = std::max(pages, 1);
    m_shown = shown;
    // A new page count is a new row of dots: nothing to slide from.
    if (samePages && isVisible())
        m_at.setTarget(shown);
    else
        m_at.snapTo(shown);
    update();
}

// Places the dots for the current moment of the slide, so the result changes while m_at is moving.
QList<QRectF> PageDots::dots() const
{
    constexpr double wide = 14;
    constexpr double narrow = 5;
    constexpr double gap = 4;
    const double total = wide + (m_pages - 1) * (narrow + gap);
    double x = (width() - total) / 2;
    QList<QRectF> out;
    for (int i = 0; i < m_pages; ++i) {
        // A dot's width depends on its distance from the moving position. A quarter of the way
        // from dot 0 to dot 1 they are 11.75 and 7.25 wide, together 19 as at rest, so the row
        // keeps its total width and stays centred between neighbours.
        const double w = narrow + (wide - narrow) * std::max(0.0, 1.0 - std::abs(i - m_at.value()));
        out << QRectF(x, 0, w, height());
        x += w + gap;
    }
    return out;
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QRectF> rects = dots();
    for (int i = 0; i < rects.size(); ++i) {
        // The colour changes to the new page at once; the widths alone slide.
        p.setBrush(i == m_shown ? NotchTheme::label() : NotchTheme::tertiaryLabel());

        p.drawRoundedRect(rects[i], rects[i].height() / 2, rects[i].height() / 2);
    }
}

// Builds both faces of the cell, the empty text and the icons with their dots, and leaves it to
// refresh() to choose one. That call comes last because it uses all the widgets made here.
LauncherCell::LauncherCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    auto *control = new QWidget(this);
    auto *pc = new QHBoxLayout(control);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(2);
    const QFont bold = NotchTheme::font(11, QFont::Bold);
    m_back = symbolButton(
        QStringLiteral("chevron.left"), bold, NotchTheme::secondaryLabel(), QString(),
        [this] {
            // The page is worked out at the tap, from the list as it is then, so a list that
            // changed since the button was made cannot lead past its end.
            setPage(DashTexts::Paging {m_models.launcher ? int(m_models.launcher->apps().size()) : 0, kPerPage, m_page}
                        .back());
        },
        control);
    m_forward = symbolButton(
        QStringLiteral("chevron.right"), bold, NotchTheme::secondaryLabel(), QString(),
        [this] {
            setPage(DashTexts::Paging {m_models.launcher ? int(m_models.launcher->apps().size()) : 0, kPerPage, m_page}
                        .forward());
        },
        control);
    m_counter = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), control);
    m_counter->setWhole(true);
    pc->addWidget(m_back);
    pc->addWidget(m_forward);
    pc->addSpacing(2);
    pc->addWidget(m_counter);
    c->addWidget(new SectionTitle(QStringLiteral("Launcher"), QStringLiteral("square.grid.2x2"), control, this));

    m_empty = new MiniEmpty(QStringLiteral("No apps"), QStringLiteral("Pin apps to your dock or favourites"), this);
    c->addWidget(m_empty, 1);
    m_apps = new QWidget(this);
    auto *ac = cellColumn(m_apps, 10);
    m_row = new AppRow(m_apps);
    m_dots = new PageDots(m_apps);
    ac->addWidget(m_row);
    ac->addWidget(m_dots);
    c->addWidget(m_apps);
    m_notice = new NoticeLine(models.clock, this);
    c->addWidget(m_notice);
    c->addStretch(0);
    // Without a launcher model nothing is connected, and refresh() treats the list as empty.
    if (models.launcher) {
        connect(models.launcher, &LauncherModel::appsChanged, this, &LauncherCell::refresh);
        connect(models.launcher, &LauncherModel::openFailed, m_notice, &NoticeLine::say);
    }
    refresh();
}

QList<QWidget *> LauncherCell::icons() const
{
    return m_row->buttons();
}

void LauncherCell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The row may have changed while nobody looked; a change arrives through appsChanged.
    if (m_models.launcher)
        m_models.launcher->reload();
}

// Does not check the range itself: the arrows pass pages that Paging has already limited.
void LauncherCell::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    refresh();
}

// Rebuilds the whole cell from the model. A stored page past the end is not corrected here, so the
// cell returns to it if the list grows again.
void LauncherCell::refresh()
{
    const QList<LauncherApp> apps = m_models.launcher ? m_models.launcher->apps() : QList<LauncherApp>();
    // The stored page may lie past the end after the row shrank; the page shown never does.
    const DashTexts::Paging paging {int(apps.size()), kPerPage, m_page};
    m_counter->setText(paging.counter());
    m_back->setEnabled(paging.canGoBack());
    m_forward->setEnabled(paging.canGoForward());
    // The colour is set along with the enabled state, so an arrow that leads nowhere also looks
    // faint.
    m_back->setColor(paging.canGoBack() ? NotchTheme::secondaryLabel() : NotchTheme::tertiaryLabel());
    m_forward->setColor(paging.canGoForward() ? NotchTheme::secondaryLabel() : NotchTheme::tertiaryLabel());
    if (apps.isEmpty()) {
        // Emptied as well as hidden, so icons() does not go on listing buttons of apps that are
        // gone.
        m_row->set({});
        showOnly(m_empty, {m_apps});
        return;
    }
    // Not null from here on, since a list with apps can only have come from the model. The tap
    // handlers copy this pointer, the notice and their own app, because the local list is gone by
    // the time they run.
    LauncherModel *launcher = m_models.launcher;
    NoticeLine *notice = m_notice;
    QList<AppButton *> buttons;
    for (const LauncherApp &app : apps.mid(paging.firstIndex(), kPerPage))
        buttons << new AppButton(
            app,
            [launcher, notice, app] {
                // Cleared before opening, so a failure reported during open() is not wiped out
                // again.
                notice->clear();
                launcher->open(app);
            },
            m_row);
    m_row->set(buttons);
    m_dots->set(paging.pages(), paging.shown());
    showOnly(m_apps, {m_empty});
}

// --- Quick toggles

namespace {

// The switch has no default, so a compiler can warn when a new toggle lacks a colour; the return
// after it covers values outside the enum.
QColor toggleTint(QuickToggle toggle)
{
    switch (toggle) {
    case QuickToggle::darkMode:
        return NotchTheme::purple();
    case QuickToggle::keepAwake:
        return NotchTheme::gold();
    case QuickToggle::mute:
        return NotchTheme::orange();
    case QuickToggle::screenshot:
        return NotchTheme::teal();
    case QuickToggle::screenshotToFile:
        return NotchTheme::gold();
    case QuickToggle::sleepDisplay:
        return NotchTheme::blue();
    case QuickToggle::lockScreen:
        return NotchTheme::grey();
    case QuickToggle::hideDesktopIcons:
        return NotchTheme::blue();
    case QuickToggle::showHiddenFiles:
        return NotchTheme::teal();
    case QuickToggle::dockAutohide:
        return NotchTheme::blue();
    case QuickToggle::ejectDisks:
        return NotchTheme::grey();
    case QuickToggle::emptyTrash:
        return NotchTheme::grey();
    }
    return NotchTheme::grey();
}

// One toggle: its symbol on a round surface; the ring and the glow (painted by the grid) fade
// in while it is on.
class ToggleButton final : public TapArea
{
public:
    // The light starts at its final value, so a toggle that is already on appears lit without
    // fading in. The full side and symbol size are kept for setSide() to scale from.
    ToggleButton(
        QuickToggle toggle, const DashTexts::ToggleGrid &grid, bool on, std::function<void()> tap, QWidget *parent)
        : TapArea(std::move(tap), parent)
        , m_toggle(toggle)
        , m_tint(toggleTint(toggle))
        , m_fullSide(grid.buttonSize)
        , m_fullSymbol(grid.symbolSize)
        , m_symbolSize(grid.symbolSize)
        , m_on(NotchTheme::snappy, on ? 1 : 0,
              [this] {
                  // Each step of the fade repaints the button for its ring and then the cell
                  // around it, 12 pixels further on each side, for the glow. The cell is the
                  // grandparent, with the grid between them, so this depends on that nesting; the
                  // window() test avoids a null parent.
                  update();
                  // The glow lies on the cell, around the button.
                  if (QWidget *cell = window() != this ? parentWidget()->parentWidget() : nullptr)
                      cell->update(QRect(mapTo(cell, QPoint()), size()).adjusted(-12, -12, 12, 12));
              })
        , m_glow({QColor(m_tint.red(), m_tint.green(), m_tint.blue(), 89), 6, QPointF()}, circleShape)
    {
        setFixedSize(grid.buttonSize, grid.buttonSize);
        setToolTip(QuickToggles::title(toggle));
        setAccessibleName(QuickToggles::title(toggle));
    }
    [[nodiscard]] QuickToggle toggle() const { return m_toggle; }
    // A narrower side, its symbol in proportion, where the cell is too narrow for the full one.
    void setSide(int side)
    {
        if (side == width())
            return;
        setFixedSize(side, side);
        // Scaled from the full size rather than the current one, so repeated resizing does not
        // drift: a side of 17 instead of 34 turns a symbol of 14 into 7.
        m_symbolSize = m_fullSymbol * side / m_fullSide;
        update();
    }
    [[nodiscard]] double lit() const { return m_on.value(); }
    void setOn(bool on) { m_on.setTarget(on ? 1 : 0); }
    // Paints the glow into the painter of the widget `on`, around this button.
    void paintGlow(QPainter &p, const QWidget *on)
    {
        // Below one percent the glow could not be seen, so toggles that are off cost no painting.
        if (lit() <= 0.01)
            return;
        // The painter is shared by all the buttons of the cell, so the opacity must be put back
        // before the next one paints.
        p.save();
        p.setOpacity(lit());
        // mapTo() needs an ancestor of this button as its target, so `on` must be one.
        m_glow.paint(p, QRectF(QRect(mapTo(on, QPoint()), size())));
        p.restore();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::surfaceStrong());
        p.drawEllipse(r);
        Icons::paint(p, r, QuickToggles::symbol(m_toggle), m_symbolSize, m_tint);
        if (lit() > 0.01) {
            p.setPen(QPen(NotchTheme::withAlpha(m_tint, lit()), 1.5));
            p.setBrush(Qt::NoBrush);
            // Pulled in by half the pen's width of 1.5, so the ring's outer edge stays inside the
            // widget and is not clipped.
            p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        if (DebugLog::isOn())
            logPlace();
    }

private:
    // Where the toggle shows on the screen, each time that changes: a test taps it by its title,
    // whichever others this desktop offers beside it.
    void logPlace()
    {
        if (!isVisible())
            return;
        DebugLog::writePlace(QStringLiteral("dashboard: toggle \"%1\"").arg(QuickToggles::title(m_toggle)),
            QRect(mapToGlobal(QPoint()), size()), m_loggedPlace);
    }

    QRect m_loggedPlace;
    QuickToggle m_toggle;
    // Declared before m_glow, whose colour is made from it: members are initialised in the order
    // of declaration.
    QColor m_tint;
    int m_fullSide;
    double m_fullSymbol;
    double m_symbolSize;
    Anim::SpringValue m_on;
    DropShadow m_glow;
};

} // namespace

// The buttons in fixed columns from the leading edge, rows 6 apart.
class ToggleGridView final : public QWidget
{
public:
    explicit ToggleGridView(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Replaces the buttons, which must already be children of this grid. The old ones are deleted
    // later, because a rebuild may start from a tap still running inside one. The new figures are
    // stored before place() reads them.
    void set(const DashTexts::ToggleGrid &grid, QList<ToggleButton *> buttons)
    {
        for (ToggleButton *b : std::as_const(m_buttons)) {
            b->hide();
            b->deleteLater();
        }
        m_grid = grid;
        m_buttons = std::move(buttons);
        for (ToggleButton *b : std::as_const(m_buttons)) {
            LayoutMarks::keepApart(b, grid.spacing);
            b->show();
        }
        place();
        update();
    }
    [[nodiscard]] const QList<ToggleButton *> &buttons() const { return m_buttons; }
    // The figures the present buttons were made with; place() takes columns, gap and full size
    // from them.
    [[nodiscard]] const DashTexts::ToggleGrid &grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static constexpr int kRowSpacing = 6;
    void place()
    {
        // A departure from buttons of one fixed size: they are that size wherever their columns
        // fit with the gaps between them; where they do not (four of 34 in the narrowest panel's
        // cell), they shrink together and keep the gaps, so no two touch.
        const int columns = std::max(m_grid.columns, 1);
        const int gap = m_grid.spacing;
        // Four buttons of 34 with gaps of 7 need 157; in 150 each gets (150 − 21) / 4 = 32. Before
        // the first layout the width may be 0, and the full size is used.
        const int fitting = width() <= 0 ? m_grid.buttonSize : (width() - (columns - 1) * gap) / columns;
        const int side = std::clamp(fitting, 1, m_grid.buttonSize);
        for (int i = 0; i < m_buttons.size(); ++i) {
            const int column = i % columns;
            const int row = i / columns;
            m_buttons[i]->setSide(side);
            m_buttons[i]->move(column * (side + gap), row * (side + kRowSpacing));
        }
        // Seven toggles at 30 make two rows and a height of 66. This can cause another resize from
        // within resizeEvent(), but the side depends on the width alone, so the second pass gives
        // the same height and it settles.
        setFixedHeight(std::max(m_grid.rows * side + std::max(m_grid.rows - 1, 0) * kRowSpacing, 0));
    }

    DashTexts::ToggleGrid m_grid;
    QList<ToggleButton *> m_buttons;
};

// Sets up the cell and then follows two kinds of change. A different choice or availability
// rebuilds the buttons, while a toggle switching on or off just retargets the light of the button
// it belongs to.
QuickTogglesCell::QuickTogglesCell(const DashboardModels &models, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_state(&state)
{
    auto *c = cellColumn(this, 8);
    c->addWidget(new SectionTitle(QStringLiteral("Quick toggles"), QStringLiteral("switch.2"), nullptr, this));
    m_empty = new MiniEmpty(QStringLiteral("No toggles"), QStringLiteral("Choose some in Velmora's settings"), this);
    c->addWidget(m_empty, 1);
    m_grid = new ToggleGridView(this);
    c->addWidget(m_grid);
    m_notice = new NoticeLine(models.clock, this);
    c->addWidget(m_notice);
    c->addStretch(1);
    connect(&models.settings, &AppSettings::visibleTogglesChanged, this, &QuickTogglesCell::rebuild);
    if (QuickToggles *toggles = models.toggles) {
        connect(toggles, &QuickToggles::availabilityChanged, this, &QuickTogglesCell::rebuild);
        connect(toggles, &QuickToggles::failed, m_notice,
            [this](QuickToggle, const QString &, const QString &line) { m_notice->say(line); });
        // The button is kept rather than rebuilt, so its ring and glow can fade from where they
        // are. A toggle that is not shown matches no button and is passed over.
        connect(toggles, &QuickToggles::stateChanged, this, [this](QuickToggle toggle, bool on) {
            for (ToggleButton *b : m_grid->buttons())
                if (b->toggle() == toggle)
                    b->setOn(on);
        });
    }
    // Run once by hand, since the signals above report later changes and not the present state.
    rebuild();
}

void QuickTogglesCell::paintEvent(QPaintEvent *)
{
    // Under the grid, so a glow is not cut off at the grid's edge.
    QPainter p(this);
    for (ToggleButton *b : m_grid->buttons())
        b->paintGlow(p, this);
}

// Read back from the buttons, so it tells what the cell shows, which can be fewer than the stored
// choice.
QList<QuickToggle> QuickTogglesCell::shown() const
{
    QList<QuickToggle> out;
    for (const ToggleButton *b : m_grid->buttons())
        out << b->toggle();
    return out;
}

QList<QWidget *> QuickTogglesCell::buttons() const
{
    // The grid returns its list by reference, so both iterators belong to the same list; with a
    // copy per call they would not.
    return {m_grid->buttons().cbegin(), m_grid->buttons().cend()};
}

// Makes the buttons anew from the stored choice. The grid's figures come first, as each button
// takes its size from them and the number shown limits the loop.
void QuickTogglesCell::rebuild()
{
    QuickToggles *toggles = m_models.toggles;
    // Toggles this desktop cannot do are left out; the stored choice stays as it is.
    const QList<QuickToggle> chosen
        = toggles ? toggles->availableOf(m_models.settings.visibleToggles()) : QList<QuickToggle>();
    const DashTexts::ToggleGrid grid = DashTexts::toggleGrid(int(chosen.size()));
    // A guarded pointer, copied into the handlers, because the notch state may be gone by the time
    // the toggle calls back; it is tested before use.
    QPointer<NotchState> state = m_state;
    NoticeLine *notice = m_notice;
    QList<ToggleButton *> buttons;
    // Without a toggles model the list is empty, so the body, which uses the pointer unchecked,
    // does not run.
    for (QuickToggle t : chosen.mid(0, grid.shown)) {
        buttons << new ToggleButton(
            t, grid, toggles->isActive(t),
            [toggles, t, state, notice] {
                // The old message goes first, so one that perform() brings up at once stays
                // visible.
                notice->clear();
                toggles->perform(t, [state] {
                    if (state)
                        state->collapse();
                });
            },
            m_grid);
    }
    m_grid->set(grid, buttons);
    showOnly(buttons.isEmpty() ? static_cast<QWidget *>(m_empty) : m_grid, {m_empty, m_grid});
}

} // namespace Dashboard
