/*
 * Shows the day's application usage as a panel page: header chips, a fixed insights column and a
 * scrolling column of cards, or an empty state in place of both columns. The constructor builds
 * the frame that stays; rebuild() then reads the tracker and replaces the rows and cards inside
 * it, on each change the tracker reports and after a compact toggle. The rows paint themselves
 * from values copied when they were made, so new figures need new rows. The exception is the now
 * card, which works out its elapsed time while painting and is repainted by a timer that runs
 * while the page is shown.
 */
#include "insights/ui/screen_time_view.h"

#include "components/buttons.h"
#include "components/gauges.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "insights/duration_text.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

using Category = ScreenTime::Category;

// Page metrics.
constexpr int kInsightsWidth = 200;
constexpr int kInsightsSpacing = 10;
constexpr int kCategorySpacing = 7;
constexpr int kDetailSpacing = 16;
// The limits cut the lists from the end, so the order the tracker gives decides which entries are
// left out.
constexpr int kInsightCategories = 6;
constexpr int kLegendCategories = 5;
constexpr int kRankedApps = 5;
constexpr int kCategoryRowHeight = 16;
constexpr double kDotSide = 8;
constexpr int kNowIcon = 30;
constexpr int kRankIcon = 22;
// Leaves 3 points above and below the 22 point icon.
constexpr int kRankRowHeight = 28;
constexpr int kRankSpacing = 8;
constexpr double kDonutSide = 120;
constexpr double kDonutLine = 16;
constexpr double kDonutGap = 0.012;
constexpr double kBarHeight = 12;

QFont valueFont(double size, QFont::Weight weight)
{
    return NotchTheme::font(size, weight);
}

// The application's icon from its desktop entry, or the generic symbol.
void paintAppIcon(QPainter &p, const QRectF &rect, const QString &iconName)
{
    // An application without an icon of its own gets the theme's generic one.
    QIcon icon = Icons::appIcon(iconName);
    // Two fallbacks follow each other: the theme's generic icon, then a drawn symbol when that is
    // missing as well.
    if (icon.isNull())
        icon = Icons::genericAppIcon();
    if (!icon.isNull()) {
        // The smoothing hint would otherwise stay on the caller's painter for whatever it draws
        // next.
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // QIcon paints into whole coordinates; toAlignedRect() gives the smallest such rectangle
        // that holds the asked one.
        icon.paint(&p, rect.toAlignedRect());
        p.restore();
        return;
    }
    Icons::paint(p, rect, QStringLiteral("app.fill"), rect.width() * 0.8, NotchTheme::secondaryLabel());
}

// Dot, category name and its time.
class CategoryRow final : public QWidget
{
public:
    CategoryRow(Category category, double seconds, QWidget *parent)
        : QWidget(parent)
        , m_category(category)
        , m_seconds(seconds)
    {
        setFixedHeight(kCategoryRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Clicks and wheel turns go to what lies beneath, so the row does not get in the way of
        // scrolling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {160, kCategoryRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double cy = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(ScreenTimeView::categoryColor(m_category));
        p.drawEllipse(QRectF(0, cy - kDotSide / 2, kDotSide, kDotSide));
        const QString value = DurationText::shortText(m_seconds);
        const QFont vf = valueFont(12, QFont::Medium);
        // The time is measured first and the name gets what is left. In a row 200 wide with a time
        // 40 wide, the name starts at 16 and has 200 - 40 - 4 - 16 = 140 before it is elided; a
        // very narrow row leaves it 0, not a negative width.
        const double vw = QFontMetricsF(vf).horizontalAdvance(value);
        p.setFont(vf);
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(QRectF(width() - vw - 1, 0, vw + 1, height()), Qt::AlignRight | Qt::AlignVCenter, value);
        const double nameX = kDotSide + 8;
        const double nameW = std::max(0.0, width() - vw - 4 - nameX);
        p.setFont(NotchTheme::body());
        p.setPen(NotchTheme::label());
        const QString name = LayoutMarks::elided(
            this, ScreenTimeView::categoryName(m_category), QFontMetricsF(NotchTheme::body()), Qt::ElideRight, nameW);
        p.drawText(QRectF(nameX, 0, nameW, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }

private:
    Category m_category;
    double m_seconds;
};

// The application in front: icon, "Now", its name, its category and how long it has been in front.
class NowCard final : public QWidget
{
public:
    NowCard(const AppUsage &usage, Category category, QString iconName, std::optional<QDateTime> since, Clock &clock,
        QWidget *parent)
        : QWidget(parent)
        , m_usage(usage)
        , m_category(category)
        , m_icon(std::move(iconName))
        , m_since(std::move(since))
        , m_clock(clock)
    {
        setFixedHeight(58);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {300, 58}; }
    // Read from the clock at each call, so a plain repaint is enough to move the time on. 90,500
    // ms since the start become 90.5 seconds; without a start the text is that of 0 seconds.
    [[nodiscard]] QString elapsedText() const
    {
        const double t = m_since ? static_cast<double>(m_since->msecsTo(m_clock.now())) / 1000.0 : 0;
        return DurationText::shortText(t);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half point inset puts the middle of the 1 point outline inside the widget, so its
        // outer half is not clipped at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        p.fillPath(shape, NotchTheme::field());
        p.setPen(QPen(NotchTheme::divider(), 1));
        p.drawPath(shape);

        const double cy = height() / 2.0;
        double x = 14;
        paintAppIcon(p, QRectF(x, cy - kNowIcon / 2.0, kNowIcon, kNowIcon), m_icon);
        x += kNowIcon + 12;
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::blue());
        p.drawEllipse(QRectF(width() - 14 - kDotSide, cy - kDotSide / 2, kDotSide, kDotSide));

        // The name must end 12 before the dot on the right: in a card 300 wide that is 300 - 14 -
        // 8 - 12 = 266. It starts 8 after the "Now" tag, whose width is known once the tag has
        // been painted.
        const double rightLimit = width() - 14 - kDotSide - 12;
        const double line1 = cy - 9;
        const double tagW = StatusTag::paintPlain(p, x, line1, QStringLiteral("Now"), NotchTheme::secondaryLabel());
        const double nameX = x + tagW + 8;
        p.setFont(NotchTheme::rowTitle());
        p.setPen(NotchTheme::label());
        const QString name = LayoutMarks::elided(
            this, m_usage.name, QFontMetricsF(NotchTheme::rowTitle()), Qt::ElideRight, rightLimit - nameX);
        p.drawText(
            QRectF(nameX, line1 - 10, std::max(0.0, rightLimit - nameX), 20), Qt::AlignLeft | Qt::AlignVCenter, name);

        // The card's 58 points hold two lines centred at 20 and 39. The elapsed time starts 20 in
        // from the category symbol, which is 14 wide.
        const double line2 = cy + 10;
        Icons::paint(p, QRectF(x, line2 - 7, 14, 14), ScreenTimeView::categorySymbol(m_category), 11,
            NotchTheme::secondaryLabel());
        p.setFont(valueFont(12, QFont::Medium));
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(QRectF(x + 20, line2 - 9, 100, 18), Qt::AlignLeft | Qt::AlignVCenter, elapsedText());
    }

private:
    AppUsage m_usage;
    Category m_category;
    QString m_icon;
    std::optional<QDateTime> m_since;
    Clock &m_clock;
};

// Position, icon, name over a bar relative to the first, and the time.
class RankRow final : public QWidget
{
public:
    // top must be above zero, since the constructor divides by it; buildRanking() passes at least
    // 1. An application with 900 seconds against a top of 3600 gets a progress of 0.25.
    RankRow(int position, const AppUsage &usage, QString iconName, double top, QWidget *parent)
        : QWidget(parent)
        , m_position(position)
        , m_usage(usage)
        , m_icon(std::move(iconName))
        , m_progress(usage.seconds / top)
    {
        setFixedHeight(kRankRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {300, kRankRowHeight}; }
    // The plain ratio, neither clamped nor checked; paintEvent() does both before drawing.
    [[nodiscard]] double progress() const { return m_progress; }
    // The filled part of the bar, in row coordinates (for tests).
    [[nodiscard]] QRectF barTrack() const
    {
        // This is the track's full length, before progress is applied. It starts after position
        // and icon at 14 + 10 + 22 + 10 = 56 and ends 10 before the time: in a row 300 wide with a
        // time 44 wide it runs from 56 to 246, so 190. paintEvent() also takes the name's place
        // from it, so name and bar stay in line.
        const double x = 14 + 10 + kRankIcon + 10;
        const double right = width() - timeWidth() - 10;
        return {x, height() / 2.0 + 4, std::max(0.0, right - x), 5};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double cy = height() / 2.0;
        p.setFont(valueFont(12, QFont::Medium));
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(QRectF(0, 0, 14, height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_position));
        // 24 is the 14 for the position plus a gap of 10, the same sum barTrack() starts from;
        // change them together.
        paintAppIcon(p, QRectF(24, cy - kRankIcon / 2.0, kRankIcon, kRankIcon), m_icon);
        const QRectF track = barTrack();
        p.setFont(NotchTheme::rowTitle());
        p.setPen(NotchTheme::label());
        p.drawText(QRectF(track.x(), 0, track.width(), cy + 2), Qt::AlignLeft | Qt::AlignBottom,
            LayoutMarks::elided(
                this, m_usage.name, QFontMetricsF(NotchTheme::rowTitle()), Qt::ElideRight, track.width()));
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::withOpacity(NotchTheme::label(), 0.12));
        p.drawRoundedRect(track, 2.5, 2.5);
        p.setBrush(NotchTheme::label());
        // The finite check comes first because std::clamp lets a NaN through: its comparisons with
        // the limits are false.
        const double p01 = std::clamp(std::isfinite(m_progress) ? m_progress : 0.0, 0.0, 1.0);
        // A share of 0.01 on a track of 190 would be 1.9 wide. It is drawn 5 wide, as wide as the
        // bar is high, so it shows as a round dot. A share of zero draws nothing.
        if (p01 > 0)
            p.drawRoundedRect(
                QRectF(track.x(), track.y(), std::max(5.0, track.width() * p01), track.height()), 2.5, 2.5);
        p.setFont(valueFont(12, QFont::Medium));
        p.setPen(NotchTheme::secondaryLabel());
        const double timeW = timeWidth();
        p.drawText(QRectF(width() - timeW, 0, timeW, height()), Qt::AlignRight | Qt::AlignVCenter,
            DurationText::shortText(m_usage.seconds));
    }

private:
    // At least 44 wide, wider for a long day ("23h 59m") so the time is never cut.
    [[nodiscard]] double timeWidth() const
    {
        // Must be the font paintEvent() draws the time with, or the measured width would not fit
        // the text. A text 50.2 wide gives 51 + 1 = 52, and barTrack() shortens the bar by the
        // same amount.
        const QFontMetricsF fm(valueFont(12, QFont::Medium));
        return std::max(44.0, std::ceil(fm.horizontalAdvance(DurationText::shortText(m_usage.seconds))) + 1);
    }

    int m_position;
    AppUsage m_usage;
    QString m_icon;
    double m_progress;
};

// A text line that lets mouse events through to the widget beneath it. The parent passed in owns
// it.
TextLine *line(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new TextLine(text, font, color, parent);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

QString ScreenTimeView::categoryName(Category category)
{
    switch (category) {
    case Category::utilities:
        return QStringLiteral("Utilities");
    case Category::development:
        return QStringLiteral("Development");
    case Category::browsing:
        return QStringLiteral("Browsing");
    case Category::productivity:
        return QStringLiteral("Productivity");
    case Category::communication:
        return QStringLiteral("Communication");
    case Category::entertainment:
        return QStringLiteral("Entertainment");
    // Without a default label, a compiler with switch warnings on points out a category added
    // later. This one, and any value outside the enum, ends at the return below.
    case Category::other:
        break;
    }
    return QStringLiteral("Other");
}

QString ScreenTimeView::categorySymbol(Category category)
{
    switch (category) {
    case Category::utilities:
        return QStringLiteral("wrench.and.screwdriver");
    case Category::development:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Category::browsing:
        return QStringLiteral("safari");
    case Category::productivity:
        return QStringLiteral("doc.text");
    case Category::communication:
        return QStringLiteral("bubble.left.and.bubble.right");
    case Category::entertainment:
        return QStringLiteral("play.rectangle");
    case Category::other:
        break;
    }
    return QStringLiteral("app");
}

QColor ScreenTimeView::categoryColor(Category category)
{
    // Taken out first because it has a label colour and no place among the indexed ones. The cast
    // below uses the enumerator's value as the index, so moving an entry of the enum changes the
    // colours on the page.
    if (category == Category::other)
        return NotchTheme::tertiaryLabel();
    // The first six categories take the theme's category colours by declaration order.
    return NotchTheme::categoryColor(static_cast<int>(category));
}

// A text such as "Tuesday, May 6" becomes "Tuesday · May 6". Each comma followed by a space is
// replaced; a date written without one passes through unchanged.
QString ScreenTimeView::subtitle(const QDate &date)
{
    // The localized "EEEE MMM d": the locale orders the three and puts its own commas in.
    return LocaleDates::format(date, "EEEEMMMd").replace(QStringLiteral(", "), QStringLiteral(" · "));
}

ScreenTimeView::ScreenTimeView(
    NotchState &state, ScreenTime &tracker, DefaultsStore &defaults, Clock &clock, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_tracker(tracker)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_do(std::move(actions))
{
    // The header chips, the empty state and both columns must exist before the rebuild() that ends
    // this constructor, which writes to them without checking for null.
    addHeaderActions();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_empty = new EmptyState(QStringLiteral("hourglass"), QStringLiteral("No usage yet"),
        QStringLiteral("Usage appears as you switch between apps"), m_stack);
    m_stack->addWidget(m_empty);

    m_columns = new QWidget(m_stack);
    auto *row = new QHBoxLayout(m_columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    row->addWidget(buildInsightsColumn());
    row->addSpacing(16);
    auto *hairline = new HairlineV(m_columns);
    auto *hairlineBox = new QVBoxLayout;
    hairlineBox->setContentsMargins(0, 2, 0, 2);
    hairlineBox->addWidget(hairline);
    row->addLayout(hairlineBox);
    row->addSpacing(16);
    // With a stretch of 1 this column takes all the width that the fixed insights column and the
    // hairline leave.
    row->addWidget(buildDetailColumn(), 1);
    m_stack->addWidget(m_columns);

    // The now card's elapsed time moves on each second while the page is on screen.
    m_second = new QTimer(this);
    m_second->setInterval(1000);
    // The card may be missing when nothing is in front. rebuild() sets the pointer to null as it
    // discards a card, so a tick cannot reach a deleted one.
    connect(m_second, &QTimer::timeout, this, [this] {
        if (m_nowCard)
            m_nowCard->update();
    });

    connect(&m_tracker, &ScreenTime::changed, this, &ScreenTimeView::rebuild);
    rebuild();
}

// Header: Wrapped, total, apps, compact switch.
void ScreenTimeView::addHeaderActions()
{
    m_actions = new QWidget(this);
    // The row is in none of the page's layouts; left visible, it would show in the page's top left
    // corner.
    m_actions->hide();
    auto *actionsRow = new QHBoxLayout(m_actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(8);
    m_wrapped = new CircleIconButton(
        {QStringLiteral("gift.fill"), 32, NotchTheme::gold(), NotchTheme::surfaceStrong(),
            QStringLiteral("Your weekly and monthly Wrapped, ready to share")},
        [this] {
            // The panel goes first, so the window comes up over the desktop.
            if (m_do.collapse)
                m_do.collapse();
            // Either action may be left unset, and the button then does just the other.
            if (m_do.showWrapped)
                m_do.showWrapped();
        },
        m_actions);
    // A display and not a button: its click handler is empty and it lets mouse events through. The
    // label stays blank until rebuild() sets it.
    m_total = new ChipButton(
        {QString(), QStringLiteral("clock.fill")}, false, [] {}, m_actions);
    m_total->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_apps = new ChipButton(
        {QString(), QStringLiteral("square.stack.3d.up.fill")}, false, [] {}, m_actions);
    m_apps->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_apps->setToolTip(QStringLiteral("Apps used today"));
    m_compactButton = new CircleIconButton(
        {QStringLiteral("arrow.left.arrow.right"), 32, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Compact / detailed")},
        [this] { toggleCompact(); }, m_actions);
    actionsRow->addWidget(m_wrapped, 0, Qt::AlignVCenter);
    actionsRow->addWidget(m_total, 0, Qt::AlignVCenter);
    actionsRow->addWidget(m_apps, 0, Qt::AlignVCenter);
    actionsRow->addWidget(m_compactButton, 0, Qt::AlignVCenter);
    // Comes last, when the row holds its buttons. The subtitle given here is a first value;
    // rebuild() renews it, which is also how the date moves on after midnight.
    m_header = new PanelHeaderBinding(this, m_state, subtitle(m_clock.now().date()), m_actions);
}

// The average and longest session, the categories, and the way to the tool's settings.
QWidget *ScreenTimeView::buildInsightsColumn()
{
    auto *insights = new QWidget(m_columns);
    insights->setFixedWidth(kInsightsWidth);
    auto *left = new QVBoxLayout(insights);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(kInsightsSpacing);
    left->addWidget(line(QStringLiteral("Insights"), NotchTheme::sectionTitle(), NotchTheme::label(), insights));
    auto *sessions = new QHBoxLayout;
    sessions->setSpacing(6);
    sessions->addWidget(line(QStringLiteral("Avg"), NotchTheme::caption(), NotchTheme::secondaryLabel(), insights));
    // Empty until rebuild() sets it. The pointer is kept because this line stays in place through
    // rebuilds, while the category rows below are replaced.
    m_average = line(QString(), valueFont(12, QFont::DemiBold), NotchTheme::label(), insights);
    sessions->addWidget(m_average);
    sessions->addWidget(line(QStringLiteral("·"), NotchTheme::caption(), NotchTheme::tertiaryLabel(), insights));
    sessions->addWidget(line(QStringLiteral("Longest"), NotchTheme::caption(), NotchTheme::secondaryLabel(), insights));
    m_longest = line(QString(), valueFont(12, QFont::DemiBold), NotchTheme::label(), insights);
    sessions->addWidget(m_longest);
    sessions->addStretch(1);
    left->addLayout(sessions);
    left->addSpacing(6);
    left->addWidget(line(QStringLiteral("Categories"), NotchTheme::sectionTitle(), NotchTheme::label(), insights));
    m_categoryList = new QVBoxLayout;
    m_categoryList->setSpacing(kCategorySpacing);
    // Nesting the list in the column's layout gives it a parent widget, which rebuild() asks for
    // when it makes the category rows.
    left->addLayout(m_categoryList);
    // Takes up the spare height, so the settings row stays at the bottom however few categories
    // there are.
    left->addStretch(1);
    // A full-width row: the gear and "Settings" at the start, a chevron at the end.
    m_settings = new ChipButton(
        {QStringLiteral("Settings"), QStringLiteral("gearshape"), QStringLiteral("chevron.right"),
            NotchTheme::secondaryLabel(), true},
        false,
        [this] {
            if (m_do.showToolSettings)
                m_do.showToolSettings();
        },
        insights);
    left->addWidget(m_settings);
    return insights;
}

// The scrolling column of cards, filled by rebuild().
QWidget *ScreenTimeView::buildDetailColumn()
{
    m_scroll = new QScrollArea(m_columns);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets the cards and rows stretch across the
    // column. Both scroll bars are off, but the wheel still scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent, since setWidget() below takes ownership.
    auto *detail = new QWidget;
    detail->setAutoFillBackground(false);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 4, 0);
    m_detail->setSpacing(kDetailSpacing);
    m_scroll->setWidget(detail);
    detail->setAutoFillBackground(false); // setWidget turns it on; the panel shows through
    return m_scroll;
}

ScreenTimeView::~ScreenTimeView() = default;

// Read from the defaults at each call and kept nowhere else, so the stored value is the one that
// counts; a missing one means the detailed page.
bool ScreenTimeView::compact() const
{
    return m_defaults.boolValue(compactKey, false);
}

void ScreenTimeView::toggleCompact()
{
    m_defaults.setValue(compactKey, !m_defaults.boolValue(compactKey, false));
    // Called by hand because the constructor's connection covers the tracker's changes and not
    // those of the defaults.
    rebuild();
}

bool ScreenTimeView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ScreenTimeView::emptyText() const
{
    // This is the empty page's text even while the columns are showing; showsEmptyState() tells
    // which of the two is on screen.
    return m_empty->text();
}

void ScreenTimeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first tick is a second away, but being shown paints the now card with the current time
    // anyway.
    m_second->start();
}

void ScreenTimeView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_second->stop();
}

void ScreenTimeView::clearColumn(QVBoxLayout *layout)
{
    // takeAt() removes the item and passes its ownership on; it returns null once the layout is
    // empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget, so the widget needs its own deletion.
        // deleteLater() puts that off until control is back in the event loop, so until then an
        // old row still exists beside its replacement.
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
}

void ScreenTimeView::rebuild()
{
    const QList<AppUsage> &today = m_tracker.today();
    const auto &current = m_tracker.current();
    const auto categories = m_tracker.byCategory();

    // The header is brought up to date before the early returns below, so its total, count and
    // date are right on the empty page too.
    m_total->setLabel({DurationText::shortText(m_tracker.totalSeconds()), QStringLiteral("clock.fill")});
    m_apps->setLabel({QLocale().toString(today.size()), QStringLiteral("square.stack.3d.up.fill")});
    m_header->setSubtitle(subtitle(m_clock.now().date()));
    // No layout of the page sizes this row, so it has to be fitted again after its labels have
    // changed.
    m_actions->adjustSize();

    // Asked before the emptiness check: nothing is credited in such a session, and the page would
    // otherwise promise usage that never comes.
    if (!m_tracker.isSupported()) {
        m_empty->setContent(QStringLiteral("hourglass"), QStringLiteral("Screen time needs an X11 session"),
            QStringLiteral("Other apps' windows cannot be seen in a Wayland session"));
        // The hidden columns keep their old rows, and the members pointing at them, until a later
        // call gets past both early returns.
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // An application in front is enough to show the columns, even before it has any time in
    // today's list.
    if (today.isEmpty() && !current) {
        m_empty->setContent(QStringLiteral("hourglass"), QStringLiteral("No usage yet"),
            QStringLiteral("Usage appears as you switch between apps"));
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_columns);

    m_average->setText(DurationText::shortText(m_tracker.averageSessionSeconds()));
    m_longest->setText(DurationText::shortText(m_tracker.longestSessionSeconds()));
    clearColumn(m_categoryList);
    // Cleared together with the layout, because the rows it points to are now waiting to be
    // deleted.
    m_insightRows.clear();
    // With all seven categories in use the last one gets no row here, though the donut and the bar
    // still include it.
    for (size_t i = 0; i < categories.size() && i < kInsightCategories; ++i) {
        auto *r = new CategoryRow(categories[i].first, categories[i].second, m_categoryList->parentWidget());
        m_categoryList->addWidget(r);
        m_insightRows.append(r);
    }

    clearColumn(m_detail);
    QWidget *detail = m_scroll->widget();
    m_legendRows.clear();
    m_rankRows.clear();
    // Set to null before anything is built, since not every pass makes them all: the now card
    // needs an application in front, and the chart, donut and bar are absent from the compact
    // page.
    m_nowCard = nullptr;
    m_chartRow = nullptr;
    m_donut = nullptr;
    m_bar = nullptr;
    if (current) {
        m_nowCard = new NowCard(*current, m_tracker.categoryOf(*current), m_tracker.iconName(*current),
            m_tracker.currentSince(), m_clock, detail);
        m_detail->addWidget(m_nowCard);
    }
    // Built before its place is known: it goes beside the donut on the detailed page and straight
    // into the column on the compact one, or when there are no categories.
    QWidget *ranking = buildRanking(today, detail);
    if (!compact() && !categories.empty())
        addChartAndLegend(categories, ranking, detail);
    else
        m_detail->addWidget(ranking);
    // Keeps the cards at the top when they do not fill the column.
    m_detail->addStretch(1);
}

// The ranking: its eyebrow and the five longest, each bar relative to the first.
QWidget *ScreenTimeView::buildRanking(const QList<AppUsage> &today, QWidget *detail)
{
    auto *ranking = new QWidget(detail);
    auto *rankColumn = new QVBoxLayout(ranking);
    rankColumn->setContentsMargins(0, 0, 0, 0);
    rankColumn->setSpacing(kRankSpacing);
    rankColumn->addWidget(new Eyebrow(QStringLiteral("App ranking"), ranking));
    // Relies on the list coming longest first. With 7200 and 1800 seconds the bars get 1 and 0.25.
    // The floor of 1 keeps the division in RankRow valid for an empty or zero first entry; a first
    // entry of 0.4 seconds then fills 0.4 of its bar.
    const double top = std::max(today.isEmpty() ? 1.0 : today.first().seconds, 1.0);
    for (int i = 0; i < today.size() && i < kRankedApps; ++i) {
        auto *r = new RankRow(i + 1, today.at(i), m_tracker.iconName(today.at(i)), top, ranking);
        rankColumn->addWidget(r);
        m_rankRows.append(r);
    }
    // Keeps the rows together at the top when the row beside the donut is higher than they are.
    rankColumn->addStretch(1);

    return ranking;
}

// The donut with the ranking beside it, and the category legend below.
void ScreenTimeView::addChartAndLegend(
    const std::vector<std::pair<Category, double>> &categories, QWidget *ranking, QWidget *detail)
{
    // Donut and bar share this one list, so their parts agree, and the colours are those of the
    // dots in the category rows. The ids are new at each rebuild and cannot be used to follow a
    // category from one to the next.
    std::vector<DonutSegment> segments;
    for (const auto &[category, seconds] : categories)
        segments.push_back({QUuid::createUuid(), seconds, categoryColor(category)});
    // The panel is 340 points tall: a now card, the donut's row and the ranking one under
    // the other leave the ranking below the page's edge. The ranking stands beside the
    // donut instead, and the category legend, which repeats the insights column's list,
    // follows below.
    m_chartRow = new QWidget(detail);
    auto *chart = new QHBoxLayout(m_chartRow);
    chart->setContentsMargins(0, 0, 0, 0);
    chart->setSpacing(24);
    auto *centre = new QWidget;
    auto *centreBox = new QVBoxLayout(centre);
    centreBox->setContentsMargins(0, 0, 0, 0);
    centreBox->setSpacing(1);
    // This stretch and the one after the two lines centre them vertically inside the ring.
    centreBox->addStretch(1);
    auto *total = line(
        DurationText::shortText(m_tracker.totalSeconds()), valueFont(17, QFont::Bold), NotchTheme::label(), centre);
    total->setAlignment(Qt::AlignCenter);
    centreBox->addWidget(total);
    auto *todayLine = line(QStringLiteral("today"), NotchTheme::caption(), NotchTheme::secondaryLabel(), centre);
    todayLine->setAlignment(Qt::AlignCenter);
    centreBox->addWidget(todayLine);
    centreBox->addStretch(1);
    m_donut = new DonutChart(segments, kDonutLine, kDonutGap, centre, m_chartRow);
    // Fixed at 120 by 120, so the ranking beside it takes the remaining width through its stretch
    // of 1.
    m_donut->setFixedSize(static_cast<int>(kDonutSide), static_cast<int>(kDonutSide));
    chart->addWidget(m_donut, 0, Qt::AlignTop);
    // Adding the ranking to this layout moves it from the detail widget to the chart row, so it is
    // deleted along with that row at the next rebuild.
    chart->addWidget(ranking, 1);
    m_detail->addWidget(m_chartRow);

    auto *legendBox = new QWidget(detail);
    auto *legend = new QVBoxLayout(legendBox);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(8);
    legend->addWidget(new Eyebrow(QStringLiteral("By category"), legendBox));
    m_bar = new SegmentedBar(segments, kBarHeight, legendBox);
    legend->addWidget(m_bar);
    // Stops at five rows, while the bar above is given the segments of all categories.
    for (size_t i = 0; i < categories.size() && i < kLegendCategories; ++i) {
        auto *r = new CategoryRow(categories[i].first, categories[i].second, legendBox);
        legend->addWidget(r);
        m_legendRows.append(r);
    }
    m_detail->addWidget(legendBox);
}
