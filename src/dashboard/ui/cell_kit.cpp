#include "dashboard/ui/cell_kit.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "platform/clock/clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace Dashboard {
namespace {

constexpr double kGlyphSide = 26;
constexpr double kGlyphRadius = 7;
constexpr double kGlyphSymbol = 12;
constexpr double kCheckSide = 22;
constexpr double kCheckSymbol = 20;
// A list row: glyph, 10, the texts, 4 and the control at its end.
constexpr int kSpacing = 10;
constexpr int kTrailingGap = 4;
// A task's "Added" date in DejaVu Sans needs about 0.8 of its size beside the check in the
// narrowest panel's cell.
constexpr double kSubtitleMinimumScale = 0.8;

} // namespace

Glyph::Glyph(QString symbol, QColor tint, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_tint(std::move(tint))
{
    setFixedSize(int(kGlyphSide), int(kGlyphSide));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Glyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(NotchTheme::surface());
    p.drawRoundedRect(QRectF(rect()), kGlyphRadius, kGlyphRadius);
    Icons::paint(p, QRectF(rect()), m_symbol, kGlyphSymbol, m_tint);
}

TapArea::TapArea(std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_press(this)
{
    setCursor(Qt::PointingHandCursor);
    setAction(std::move(action));
}

void TapArea::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    m_press.setPressed(isDown());
}

void TapArea::applyPress(QPainter &p) const
{
    m_press.apply(p, QRectF(rect()));
}

CheckCircle::CheckCircle(bool done, std::function<void()> action, QWidget *parent)
    : TapArea(std::move(action), parent)
    , m_done(done)
{
    setFixedSize(int(kCheckSide), int(kCheckSide));
}

void CheckCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const QString symbol = m_done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    const QColor &color = m_done ? NotchTheme::positive() : NotchTheme::secondaryLabel();
    Icons::paint(p, QRectF(rect()), symbol, kCheckSymbol, color);
}

MiniEmpty::MiniEmpty(QString title, QString subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    m_title = textLine(title, NotchTheme::rowTitle(), NotchTheme::label(), this);
    m_subtitle = textLine(subtitle, NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    // A hint longer than a narrow cell goes on to a second line rather than lose its end.
    m_subtitle->setMaxLines(2);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MiniEmpty::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString MiniEmpty::title() const
{
    return m_title->text();
}

QString MiniEmpty::subtitle() const
{
    return m_subtitle->text();
}

PressableButton *symbolButton(const QString &symbol, const QFont &font, const QColor &color, const QString &help,
    std::function<void()> action, QWidget *parent)
{
    auto *b = new PressableButton({QString(), symbol}, font, color, std::move(action), parent);
    b->setToolTip(help);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

CircleIconButton *circleButton(const QString &symbol, double size, const QColor &tint, const QColor &fill,
    const QString &help, std::function<void()> action, QWidget *parent)
{
    CircleIconButton::Options o;
    o.systemName = symbol;
    o.size = size;
    o.tint = tint;
    o.fill = fill;
    o.help = help;
    auto *b = new CircleIconButton(o, std::move(action), parent);
    b->setToolTip(help);
    b->setFixedSize(int(size), int(size));
    return b;
}

void addRoundButtons(QHBoxLayout *row, std::initializer_list<QWidget *> buttons)
{
    for (QWidget *b : buttons) {
        LayoutMarks::keepApart(b, row->spacing());
        row->addWidget(b);
    }
}

QVBoxLayout *cellColumn(QWidget *cell, int spacing)
{
    auto *c = new QVBoxLayout(cell);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

TextLine *textLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *line = new TextLine(text, font, color, parent);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

NoticeLine::NoticeLine(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_line(textLine(QString(), NotchTheme::caption(), NotchTheme::negative(), this))
    , m_timer(clock.createTimer(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_line);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &NoticeLine::clear);
    hide();
}

void NoticeLine::say(const QString &text)
{
    m_line->setText(text);
    setToolTip(text); // the whole line where the cell cuts it
    m_timer->stop();
    if (text.isEmpty()) {
        hide();
        return;
    }
    show();
    if (isVisible())
        m_timer->start(kShownMs);
}

void NoticeLine::clear()
{
    say(QString());
}

QString NoticeLine::text() const
{
    return m_line->text();
}

void NoticeLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The time counts while somebody can read it: a line that came while the panel was closed
    // waits for it to open.
    if (!text().isEmpty() && !m_timer->isActive())
        m_timer->start(kShownMs);
}

void NoticeLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

QFont figureFont(double size)
{
    return NotchTheme::font(size, QFont::Bold);
}

TextLine *figureLine(const QFont &font, QWidget *parent, double minimumScale, Digits digits)
{
    auto *line = new TextLine(QString(), font, NotchTheme::label(), parent);
    line->setMinimumScale(minimumScale);
    line->setWhole(true);
    line->setMonospacedDigits(digits == Digits::monospaced);
    return line;
}

GiveWay::GiveWay(QWidget *host, QHBoxLayout *row, QList<QWidget *> order)
    : QObject(host)
    , m_host(host)
    , m_row(row)
    , m_order(std::move(order))
{
    // A word shows whole or not at all: the row takes its room from the figures, never from it.
    for (QWidget *w : std::as_const(m_order))
        if (auto *line = qobject_cast<TextLine *>(w))
            line->setWhole(true);
    host->installEventFilter(this);
    apply();
}

bool GiveWay::eventFilter(QObject *watched, QEvent *event)
{
    // A new size, or a part of the row that changed its text.
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        apply();
    return false;
}

void GiveWay::apply()
{
    const int room = m_host->contentsRect().width();
    const int spacing = std::max(0, m_row->spacing());
    // What must show: the room the rest of the row takes, spaces between its parts too, with a
    // figure that may be drawn smaller counted at the size it keeps before a word goes (to the
    // whole pixel: its font comes in whole pixels anyway).
    int needed = 0;
    int parts = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem *item = m_row->itemAt(i);
        QWidget *w = item->widget();
        if (w && m_order.contains(w))
            continue;
        if (item->isEmpty())
            continue; // a hidden widget, or a stretch
        const int full = std::max(item->minimumSize().width(), item->sizeHint().width());
        const int least = item->minimumSize().width();
        const bool shrinks = qobject_cast<TextLine *>(w) && least > 0 && least < full;
        needed += shrinks ? std::max(least, int(full * kWordsGoAt)) : full;
        parts += w ? 1 : 0;
    }
    needed += spacing * std::max(0, parts - 1);
    // Kept from the last to give way towards the first, while each fits whole.
    bool fits = true;
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        QWidget *w = *it;
        const int width = w->sizeHint().width() + (parts > 0 ? spacing : 0);
        fits = fits && needed + width <= room;
        if (fits) {
            needed += width;
            ++parts;
        }
        if (w->isHidden() == fits)
            w->setHidden(!fits);
    }
}

RowList::RowList(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void RowList::clear()
{
    // Rows go later: the tap that changed the list may still be running inside one of them.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void RowList::add(QWidget *row)
{
    row->setParent(this);
    m_column->addWidget(row);
    row->show();
}

int RowList::count() const
{
    return m_column->count();
}

QWidget *RowList::row(int i) const
{
    QLayoutItem *item = m_column->itemAt(i);
    return item ? item->widget() : nullptr;
}

namespace {

// In a narrow cell the rows' glyphs give way while a subtitle (a time, a date) would not fit
// beside its glyph at its full size; the title may be cut, the subtitle then shrinks a little
// before anything of it is cut. The rows of one list decide together, so they stay aligned; on
// the dashboard, the rows of every list in the grid do.
class GlyphGivesWay final : public QObject, public SymbolsGiveWay::Member
{
public:
    GlyphGivesWay(QWidget *row, Glyph *glyph, TitleSubtitle *text, QWidget *trailing)
        : QObject(row)
        , m_row(row)
        , m_glyph(glyph)
        , m_text(text)
        , m_trailing(trailing)
    {
        row->installEventFilter(this);
    }

    [[nodiscard]] Kind symbolKind() const override { return Kind::rowGlyph; }
    [[nodiscard]] bool symbolFits() const override
    {
        // A layout's spacing comes before the trailing control as well as the gap's 4 points.
        const int trailing = m_trailing ? kSpacing + kTrailingGap + m_trailing->sizeHint().width() : 0;
        const double room = m_row->width() - trailing - kGlyphSide - kSpacing;
        return m_text->subtitleWidth() <= room;
    }
    void showSymbol(bool shown) override
    {
        if (m_glyph->isHidden() == shown)
            m_glyph->setHidden(!shown);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_row && event->type() == QEvent::Resize) {
            if (SymbolsGiveWay *together = SymbolsGiveWay::around(m_row))
                together->recheck(this, this);
            else
                decideForTheList();
        }
        return false;
    }

private:
    void decideForTheList()
    {
        QList<GlyphGivesWay *> rows {this};
        if (QWidget *list = m_row->parentWidget())
            for (QObject *row : list->children())
                if (row != m_row)
                    for (QObject *child : row->children())
                        if (auto *other = dynamic_cast<GlyphGivesWay *>(child))
                            rows << other;
        const bool all
            = std::all_of(rows.cbegin(), rows.cend(), [](const GlyphGivesWay *r) { return r->symbolFits(); });
        for (GlyphGivesWay *r : rows)
            r->showSymbol(all);
    }

    QWidget *m_row;
    Glyph *m_glyph;
    TitleSubtitle *m_text;
    QWidget *m_trailing;
};

} // namespace

TitleSubtitle *glyphRow(
    QWidget *row, const QString &symbol, const QString &title, std::optional<QString> subtitle, QWidget *trailing)
{
    row->setAccessibleName(title);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kSpacing);
    auto *glyph = new Glyph(symbol, NotchTheme::label(), row);
    line->addWidget(glyph);
    auto *text = new TitleSubtitle(title, std::move(subtitle), row);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setSubtitleMinimumScale(kSubtitleMinimumScale);
    line->addWidget(text, 1);
    if (trailing) {
        line->addSpacing(kTrailingGap);
        trailing->setParent(row);
        line->addWidget(trailing);
    }
    new GlyphGivesWay(row, glyph, text, trailing);
    return text;
}

OnScreenViewer::OnScreenViewer(QWidget *cell, std::function<void(bool)> setActive)
    : QObject(cell)
    , m_setActive(std::move(setActive))
{
    cell->installEventFilter(this);
}

OnScreenViewer::~OnScreenViewer()
{
    watch(false);
}

bool OnScreenViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        watch(true);
    else if (event->type() == QEvent::Hide)
        watch(false);
    return QObject::eventFilter(watched, event);
}

void OnScreenViewer::watch(bool on)
{
    if (!m_setActive || on == m_watching)
        return;
    m_watching = on;
    m_setActive(on);
}

double fittedSpacing(double width, int count, double item, double wanted)
{
    if (count < 2)
        return wanted;
    const double room = (width - count * item) / (count - 1);
    return std::clamp(room, 0.0, wanted);
}

namespace {

constexpr char kRunsToEdge[] = "velmoraRunsToEdge";

// A row laid out across its column's trailing margin, to the edge of the widget it lies in.
class RunningToEdgeItem final : public QWidgetItem
{
public:
    using QWidgetItem::QWidgetItem;
    void setGeometry(const QRect &rect) override
    {
        QRect r = rect;
        if (const QWidget *cell = widget()->parentWidget())
            r.setRight(std::max(r.right(), cell->width() - 1));
        QWidgetItem::setGeometry(r);
    }
};

} // namespace

void letRunToEdge(QWidget *cell)
{
    cell->setProperty(kRunsToEdge, true);
}

bool runsToEdge(const QWidget *cell)
{
    return cell->property(kRunsToEdge).toBool();
}

void addRunningToEdge(QBoxLayout *column, QWidget *row)
{
    column->addItem(new RunningToEdgeItem(row));
}

TextLine *countLine(QWidget *cell)
{
    auto *count = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), cell);
    count->setWhole(true);
    return count;
}

void addList(QVBoxLayout *column, MiniEmpty *empty, RowList *rows)
{
    column->addWidget(empty, 1);
    column->addWidget(rows);
    column->addStretch(0);
}

void showList(MiniEmpty *empty, RowList *rows)
{
    showOnly(rows->count() == 0 ? static_cast<QWidget *>(empty) : rows, {empty, rows});
}

void showOnly(QWidget *shown, std::initializer_list<QWidget *> pages)
{
    for (QWidget *w : pages)
        if (w && w != shown)
            w->setVisible(false);
    if (shown)
        shown->setVisible(true);
}

} // namespace Dashboard
