#include "tools/ui/stats_view.h"

#include "components/gauges.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/debug_log.h"
#include "tools/system_stats_monitor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kGaugeSide = 64;
constexpr int kTicks = 36;
constexpr double kTickLength = 7;
constexpr double kTickWidth = 2.2;
constexpr double kCentreFont = 9;
constexpr int kTilePaddingH = 14;
constexpr int kTilePaddingV = 8;
constexpr int kHairlinePadding = 6;

QFont figures(double size)
{
    return NotchTheme::font(size, QFont::DemiBold);
}

} // namespace

class GaugeTileView::Parts
{
public:
    SectionTitle *title = nullptr;
    SymbolView *titleIcon = nullptr;
    TickGauge *gauge = nullptr;
    SymbolView *centreIcon = nullptr;
    TextLine *centreText = nullptr;
    TextLine *value = nullptr;
    TextLine *sub = nullptr;
    double valueSize = 0;
};

GaugeTileView::GaugeTileView(const GaugeTile &tile, QWidget *parent)
    : QWidget(parent)
    , m_tile(tile)
    , m_parts(std::make_unique<Parts>())
{
    Parts &p = *m_parts;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kTilePaddingH, kTilePaddingV, kTilePaddingH, kTilePaddingV);
    column->setSpacing(8);

    p.title = new SectionTitle(tile.title, tile.icon, nullptr, this);
    p.titleIcon = p.title->findChild<SymbolView *>();
    column->addWidget(p.title);

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *centre = new QWidget;
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(1);
    p.centreIcon = new SymbolView(tile.icon, kCentreFont, NotchTheme::label(), centre);
    p.centreText = new TextLine(QString(), figures(kCentreFont), NotchTheme::label(), centre);
    p.centreText->setAlignment(Qt::AlignCenter);
    // Room for the widest figure from the start: the gauge's middle is sized once, so a figure
    // that grew ("50%" to "100%") would be cut to "10…".
    p.centreText->setMinimumWidth(
        int(std::ceil(QFontMetricsF(p.centreText->textFont()).horizontalAdvance(QStringLiteral("100%")))));
    centreColumn->addWidget(p.centreIcon, 0, Qt::AlignHCenter);
    centreColumn->addWidget(p.centreText, 0, Qt::AlignHCenter);
    p.gauge = new TickGauge(
        {tile.progress, NotchTheme::toQColor(tile.color), kTicks, kTickLength, kTickWidth}, centre, this);
    p.gauge->setFixedSize(kGaugeSide, kGaugeSide);
    row->addWidget(p.gauge, 0, Qt::AlignVCenter);
    p.value = new TextLine(tile.value, figures(tile.valueSize), NotchTheme::label(), this);
    p.value->setMinimumScale(0.7);
    p.value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    p.valueSize = tile.valueSize;
    row->addWidget(p.value, 1, Qt::AlignVCenter);
    column->addLayout(row);

    p.sub = new TextLine(tile.sub, NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    p.sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(p.sub);
    column->addStretch(1);
    setTile(tile);
}

GaugeTileView::~GaugeTileView() = default;

void GaugeTileView::setTile(const GaugeTile &tile)
{
    Parts &p = *m_parts;
    m_tile = tile;
    if (p.titleIcon)
        p.titleIcon->setSymbol(tile.icon);
    p.centreIcon->setSymbol(tile.icon);
    p.centreText->setText(
        tile.centrePercent ? QString::number(StatsTiles::gaugePercent(tile.progress)) + QLatin1Char('%') : QString());
    // The symbol alone sits in the middle.
    p.centreText->setVisible(tile.centrePercent);
    p.gauge->setProgress(tile.progress);
    p.gauge->setColor(NotchTheme::toQColor(tile.color));
    p.value->setText(tile.value);
    p.sub->setText(tile.sub);
}

QRect GaugeTileView::gaugeRect() const
{
    return m_parts->gauge->geometry();
}

QRect GaugeTileView::valueRect() const
{
    return m_parts->value->geometry();
}

QRect GaugeTileView::subRect() const
{
    return m_parts->sub->geometry();
}

int GaugeTileView::litTicks() const
{
    return m_parts->gauge->litTicks();
}

QString GaugeTileView::centreText() const
{
    return m_parts->centreText->text();
}

QString GaugeTileView::shownText() const
{
    const Parts &p = *m_parts;
    return m_tile.title + QStringLiteral(": ") + p.centreText->shownLines().join(u' ') + QStringLiteral(" | ")
        + p.value->shownLines().join(u' ') + QStringLiteral(" | ") + p.sub->shownLines().join(u' ');
}

StatsView::StatsView(SystemStatsMonitor &stats, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_stats(stats)
{
    const std::array<GaugeTile, 6> tiles = StatsTiles::make(StatsFigures::of(stats));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int r = 0; r < 2; ++r) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        for (int c = 0; c < 3; ++c) {
            if (c > 0) {
                auto *line = new HairlineV(this);
                auto *wrap = new QVBoxLayout;
                wrap->setContentsMargins(0, kHairlinePadding, 0, kHairlinePadding);
                wrap->addWidget(line);
                row->addLayout(wrap);
            }
            const int i = r * 3 + c;
            m_tiles[i] = new GaugeTileView(tiles[i], this);
            row->addWidget(m_tiles[i], 1);
        }
        column->addLayout(row, 1);
        if (r == 0)
            column->addWidget(new HairlineH(this));
    }
    m_header = new PanelHeaderBinding(this, state, QStringLiteral("Live system stats"));
    connect(&m_stats, &SystemStatsMonitor::changed, this, &StatsView::refresh);
}

StatsView::~StatsView()
{
    if (m_watching)
        m_stats.setActive(false);
}

void StatsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        m_watching = true;
        m_stats.setActive(true);
        refresh();
    }
}

void StatsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watching) {
        m_watching = false;
        m_stats.setActive(false);
    }
}

void StatsView::refresh()
{
    const std::array<GaugeTile, 6> tiles = StatsTiles::make(StatsFigures::of(m_stats));
    for (std::size_t i = 0; i < tiles.size(); ++i)
        m_tiles[i]->setTile(tiles[i]);
    // What the page shows, for checks against the system's own figures at the same moment: read
    // as it will be drawn, once the new texts are laid out (a figure that grew, "99%" to "100%",
    // gets its width from the layouts nested in its gauge, a round each, before the paint).
    if (!DebugLog::isOn())
        return;
    QTimer::singleShot(0, this, [this] {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList shown;
        for (const GaugeTileView *tile : m_tiles)
            shown << tile->shownText();
        DebugLog::write(QStringLiteral("stats: shown ") + shown.join(QStringLiteral(" ; ")));
    });
}
