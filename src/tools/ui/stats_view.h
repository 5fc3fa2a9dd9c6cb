#pragma once

#include "tools/stats_tiles.h"

#include <QWidget>

#include <array>
#include <memory>

class NotchState;
class PanelHeaderBinding;
class SystemStatsMonitor;
class GaugeTileView;

// The stats page: six gauge tiles in two rows of three (CPU, Memory, Storage; Network, Battery,
// Free Disk), fed live by the sampler. The page counts as one of the sampler's viewers while it
// is on screen, so sampling stops when it leaves.
class StatsView final : public QWidget
{
    Q_OBJECT
public:
    StatsView(SystemStatsMonitor &stats, NotchState &state, QWidget *parent = nullptr);
    ~StatsView() override;

    // The tiles as shown now, in reading order.
    [[nodiscard]] std::array<GaugeTileView *, 6> tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    SystemStatsMonitor &m_stats;
    std::array<GaugeTileView *, 6> m_tiles {};
    PanelHeaderBinding *m_header = nullptr;
    bool m_watching = false;
};

// One tile: its title and icon, a tick gauge with the percentage in its centre, the large
// figure beside it and a caption below.
class GaugeTileView final : public QWidget
{
    Q_OBJECT
public:
    explicit GaugeTileView(const GaugeTile &tile, QWidget *parent = nullptr);
    ~GaugeTileView() override;
    void setTile(const GaugeTile &tile);
    [[nodiscard]] const GaugeTile &tile() const { return m_tile; }
    // Geometry of the parts, in the tile's coordinates (tests).
    [[nodiscard]] QRect gaugeRect() const;
    [[nodiscard]] QRect valueRect() const;
    [[nodiscard]] QRect subRect() const;
    [[nodiscard]] int litTicks() const;
    [[nodiscard]] QString centreText() const;
    // The tile's texts as drawn at its present size: "Memory: 33% | 33% | 5.2 GB / 16.0 GB".
    [[nodiscard]] QString shownText() const;

private:
    GaugeTile m_tile;
    class Parts;
    std::unique_ptr<Parts> m_parts;
};
