#include "components/static_labels.h"

#include "components/icons.h"
#include "components/label_paint.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/text_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace {
using LabelPaint::ceilInt;
using LabelPaint::drawElided;

void paintCapsuleTag(
    QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color, double fillOpacity)
{
    p.setPen(Qt::NoPen);
    p.setBrush(NotchTheme::withOpacity(color, fillOpacity));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}
} // namespace

// --- SymbolView

SymbolView::SymbolView(QString symbol, double side, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_side(side)
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    return {ceilInt(m_side), ceilInt(m_side)};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Icons::paint(p, rect(), m_symbol, m_side, m_color);
}

// --- StatusTag

StatusTag::StatusTag(QString text, QColor color, bool uppercased, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::statusTag())
    , m_text(std::move(text))
    , m_color(std::move(color))
    , m_uppercased(uppercased)
    , m_upperFont(m_st.upperFont)
{
    m_upperFont.setLetterSpacing(QFont::AbsoluteSpacing, m_st.upperTracking);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusTag::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void StatusTag::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QString StatusTag::shownText() const
{
    return m_uppercased ? m_text.toUpper() : m_text;
}

const QFont &StatusTag::shownFont() const
{
    return m_uppercased ? m_upperFont : m_st.plainFont;
}

QSize StatusTag::sizeHint() const
{
    const QFontMetricsF fm(shownFont());
    return {ceilInt(fm.horizontalAdvance(shownText()) + 2 * m_st.paddingH), ceilInt(fm.height() + 2 * m_st.paddingV)};
}

double StatusTag::baseline(double boxHeight) const
{
    // Centred as drawText centres one line.
    const QFontMetricsF fm(shownFont());
    return (boxHeight - fm.height()) / 2 + fm.ascent();
}

double StatusTag::plainWidth(const QString &text)
{
    const KitStyle::StatusTag &st = KitStyle::statusTag();
    return QFontMetricsF(st.plainFont).horizontalAdvance(text) + 2 * st.paddingH;
}

double StatusTag::paintPlain(QPainter &p, double x, double centreY, const QString &text, const QColor &color)
{
    const KitStyle::StatusTag &st = KitStyle::statusTag();
    const QFontMetricsF fm(st.plainFont);
    const double w = plainWidth(text);
    const double h = fm.height() + 2 * st.paddingV;
    paintCapsuleTag(p, QRectF(x, centreY - h / 2, w, h), text, st.plainFont, color, st.fillOpacity);
    return w;
}

void StatusTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCapsuleTag(p, rect(), shownText(), shownFont(), m_color, m_st.fillOpacity);
}

// --- SectionTitle

SectionTitle::SectionTitle(QString title, std::optional<QString> icon, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    const KitStyle::SectionTitle &st = KitStyle::sectionTitle();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(st.spacing));
    if (icon) {
        m_icon = new SymbolView(*icon, st.iconSide, st.color, this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_title = new TextLine(std::move(title), st.titleFont, st.color, this);
    m_title->setWhole(true);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) {
        m_trailing = trailing;
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

bool SectionTitle::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // A new width, or a title or trailing content that asks for other room.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        fitIcon();
    return done;
}

void SectionTitle::fitIcon()
{
    if (!m_icon)
        return;
    if (SymbolsGiveWay *together = SymbolsGiveWay::around(this)) {
        together->recheck(this, this);
        return;
    }
    // Alone, a title with nothing beside it keeps its icon: the title is never cut.
    if (m_trailing)
        showSymbol(symbolFits());
}

bool SectionTitle::symbolFits() const
{
    if (!m_icon)
        return true;
    const int spacing = std::max(0, layout()->spacing());
    int needed = m_title->sizeHint().width() + spacing + m_icon->sizeHint().width();
    if (m_trailing && !m_trailing->isHidden() && !m_trailingCutsFirst)
        needed += spacing + std::max(m_trailing->minimumSizeHint().width(), m_trailing->sizeHint().width());
    return needed <= width();
}

void SectionTitle::setTrailingCutsFirst(bool on)
{
    m_trailingCutsFirst = on;
    fitIcon();
}

void SectionTitle::showSymbol(bool shown)
{
    if (m_icon && m_icon->isHidden() == shown)
        m_icon->setHidden(!shown);
}

// --- SymbolsGiveWay

namespace {

constexpr char kSymbolsScope[] = "velmoraSymbolsGiveWay";

// The widget, or its nearest ancestor, that a SymbolsGiveWay covers.
const QWidget *coveredAncestor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(kSymbolsScope).isValid())
            return w;
    return nullptr;
}

} // namespace

SymbolsGiveWay::SymbolsGiveWay(QObject *parent)
    : QObject(parent)
{ }

void SymbolsGiveWay::cover(QWidget *widget)
{
    widget->setProperty(kSymbolsScope, QVariant::fromValue(static_cast<QObject *>(this)));
}

SymbolsGiveWay *SymbolsGiveWay::around(const QWidget *widget)
{
    const QWidget *covered = coveredAncestor(widget);
    return covered ? qobject_cast<SymbolsGiveWay *>(covered->property(kSymbolsScope).value<QObject *>()) : nullptr;
}

void SymbolsGiveWay::recheck(QObject *object, Member *member)
{
    m_members.removeIf([](const Joined &j) { return j.object.isNull(); });
    if (std::none_of(m_members.cbegin(), m_members.cend(), [object](const Joined &j) { return j.object == object; }))
        m_members.append({object, member});
    // Shown within what is covered (a row's cell may show one of its states, a panel may keep
    // the whole page hidden while it moves).
    const auto hasSay = [](const QObject *o) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (!w)
            w = qobject_cast<const QWidget *>(o->parent());
        const QWidget *covered = w ? coveredAncestor(w) : nullptr;
        return covered && (w == covered || w->isVisibleTo(covered));
    };
    const Member::Kind kind = member->symbolKind();
    bool all = true;
    for (const Joined &j : std::as_const(m_members))
        if (j.member->symbolKind() == kind && hasSay(j.object) && !j.member->symbolFits())
            all = false;
    for (const Joined &j : std::as_const(m_members))
        if (j.member->symbolKind() == kind)
            j.member->showSymbol(all);
}

// --- Eyebrow

Eyebrow::Eyebrow(QString text, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::eyebrow())
    , m_text(text.toUpper())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Eyebrow::setText(const QString &text)
{
    m_text = text.toUpper();
    updateGeometry();
    update();
}

QSize Eyebrow::sizeHint() const
{
    const QFontMetricsF fm(m_st.font);
    return {ceilInt(fm.horizontalAdvance(m_text)), ceilInt(fm.height())};
}

void Eyebrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawElided(p, rect(), m_text, m_st.font, m_st.color, Qt::AlignLeft | Qt::AlignVCenter);
}

// --- Hairlines

HairlineH::HairlineH(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(KitStyle::hairline().thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HairlineH::sizeHint() const
{
    return {0, KitStyle::hairline().thickness};
}

void HairlineH::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), KitStyle::hairline().color);
}

HairlineV::HairlineV(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(KitStyle::hairline().thickness);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize HairlineV::sizeHint() const
{
    return {KitStyle::hairline().thickness, 0};
}

void HairlineV::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), KitStyle::hairline().color);
}

// --- TitleSubtitle

TitleSubtitle::TitleSubtitle(QString title, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::titleSubtitle())
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A long title is cut to one line; the subtitle (a time, a date) is not cut by design.
    LayoutMarks::allowElision(this, {kTitlePart});
}

void TitleSubtitle::setTitle(const QString &title)
{
    m_title = title;
    updateGeometry();
    update();
}

void TitleSubtitle::setSubtitle(std::optional<QString> subtitle)
{
    m_subtitle = std::move(subtitle);
    updateGeometry();
    update();
}

void TitleSubtitle::setSubtitleMinimumScale(double scale)
{
    m_subtitleMinimumScale = std::clamp(scale, 0.0, 1.0);
    update();
}

double TitleSubtitle::subtitleWidth() const
{
    return m_subtitle ? QFontMetricsF(m_st.subtitleFont).horizontalAdvance(*m_subtitle) : 0.0;
}

QFont TitleSubtitle::shownSubtitleFont() const
{
    const double full = subtitleWidth();
    QFont font = m_st.subtitleFont;
    if (m_subtitleMinimumScale >= 1.0 || full <= width())
        return font;
    const double scale = std::max(m_subtitleMinimumScale, width() / full);
    // Whole pixels, rounded down, so the smaller text really fits.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    else
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * scale));
    return font;
}

QSize TitleSubtitle::sizeHint() const
{
    const QFontMetricsF title(m_st.titleFont);
    double width = title.horizontalAdvance(m_title);
    double height = title.height();
    if (m_subtitle) {
        const QFontMetricsF sub(m_st.subtitleFont);
        width = std::max(width, sub.horizontalAdvance(*m_subtitle));
        height += m_st.spacing + sub.height();
    }
    return {ceilInt(width), ceilInt(height)};
}

QSize TitleSubtitle::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TitleSubtitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetricsF title(m_st.titleFont);
    const QRectF titleRect(0, 0, width(), title.height());
    drawElided(p, titleRect, m_title, m_st.titleFont, m_st.titleColor, Qt::AlignLeft | Qt::AlignTop, kTitlePart);
    if (m_subtitle) {
        // A smaller subtitle keeps the full one's line, its baseline where the full one's is.
        const QFontMetricsF sub(m_st.subtitleFont);
        const QFont font = shownSubtitleFont();
        const double lift = QFontMetricsF(font).ascent() - sub.ascent();
        const QRectF subRect(0, titleRect.bottom() + m_st.spacing - lift, width(), sub.height() + lift);
        drawElided(p, subRect, *m_subtitle, font, m_st.subtitleColor, Qt::AlignLeft | Qt::AlignTop, kSubtitlePart);
    }
}
