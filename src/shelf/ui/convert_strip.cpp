/*
 * Lays out the row that offers conversions for one shelf item and draws its rounded background.
 * The strip keeps no conversion state: a chip calls the store's convert(), and the cancel button
 * clears the store's converting item. The name is drawn by NameLine, which shortens it to the
 * width the layout grants.
 */
#include "shelf/ui/convert_strip.h"

#include "components/buttons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "shelf/shelf_store.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

NameLine::NameLine(QFont font, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_font(std::move(font))
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A file name, cut in the middle.
    LayoutMarks::allowElision(this);
}

void NameLine::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text, so the layout must be told as well as the painting.
    updateGeometry();
    update();
}

QString NameLine::shownText() const
{
    return QFontMetricsF(m_font).elidedText(m_text, Qt::ElideMiddle, width());
}

QSize NameLine::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Rounded up with one pixel to spare, so rounding does not shorten a name that fits: an
    // advance of 80.2 gives a width of 82.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))) + 1, static_cast<int>(std::ceil(fm.height()))};
}

QSize NameLine::minimumSizeHint() const
{
    // Zero width lets the layout squeeze the name as far as it needs; the height stays fixed.
    return {0, sizeHint().height()};
}

void NameLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color);
    const QString shown = shownText();
    if (shown != m_text)
        LayoutMarks::noteElided(this);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

ConvertStrip::ConvertStrip(ShelfStore &store, ShelfItem item, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_item(std::move(item))
    , m_name(new NameLine(NotchTheme::caption(), NotchTheme::secondaryLabel()))
    , m_cancel(new CircleIconButton(
          {QStringLiteral("xmark"), 24, NotchTheme::label(), NotchTheme::surfaceStrong(), QStringLiteral("Cancel")},
          [this] { m_store.setConverting(std::nullopt); }))
{
    m_name->setText(m_item.name);
    // Caps a long name so that it cannot crowd out the chips; beyond this width it is elided.
    m_name->setMaximumWidth(180);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    auto *wand = new SymbolView(QStringLiteral("wand.and.stars"), 12, NotchTheme::gold());
    layout->addWidget(wand, 0, Qt::AlignVCenter);
    layout->addWidget(m_name, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // Conversions depend on the file itself, so when it is gone the row has just the name and the
    // cancel button.
    if (const std::optional<QString> path = m_item.resolvedPath()) {
        for (ImageConversion c : m_store.conversions(*path)) {
            auto *chip = new ChipButton(
                {ImageConversions::chipLabel(c), QString()}, false, [this, c] { m_store.convert(m_item, c); });
            chip->setObjectName(ImageConversions::rawValue(c));
            chip->setToolTip(ImageConversions::description(c));
            m_chips.append(chip);
            layout->addWidget(chip, 0, Qt::AlignVCenter);
        }
    }
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
}

QString ConvertStrip::shownName() const
{
    return m_name->shownText();
}

void ConvertStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, NotchTheme::surface());
}
