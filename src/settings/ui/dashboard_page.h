#pragma once

#include "core/dash_tile.h"
#include "settings/ui/settings_form.h"

class QListWidget;
class QPushButton;

// The dashboard's eight tiles in a small black grid, as the dashboard shows them.
class DashboardPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardPreview(QWidget *parent = nullptr);
    void setTiles(const QList<DashTile> &tiles);
    [[nodiscard]] QSize sizeHint() const override;
    // The cell of the tile at index (row i, column j for index i * 4 + j).
    [[nodiscard]] QRectF cellRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DashTile> m_tiles;
};

// Which eight tiles the dashboard shows and where: move a tile, swap it for an unused one, drag
// it to another place, or go back to the default layout.
class DashboardSettingsView final : public FormPage
{
    Q_OBJECT
public:
    explicit DashboardSettingsView(AppSettings &settings, QWidget *parent = nullptr);

    // Swaps the tile with its neighbour at index + offset; nothing past either end.
    void move(int index, int offset);
    void replace(int index, DashTile tile);
    // A drag in the list: the tile at `from` goes before the tile that was at `destination`.
    void moveRow(int from, int destination);
    [[nodiscard]] QList<DashTile> unused() const;

    [[nodiscard]] DashboardPreview *preview() const { return m_preview; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void write(const QList<DashTile> &tiles);
    void takeDroppedOrder();

    AppSettings &m_settings;
    DashboardPreview *m_preview = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_reset = nullptr;
};
