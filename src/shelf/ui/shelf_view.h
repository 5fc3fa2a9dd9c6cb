#pragma once

#include <QList>
#include <QWidget>

class ChipButton;
class ConvertStrip;
class EmptyState;
class NameLine;
class NotchState;
class PanelHeaderBinding;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class ShelfCell;
class ShelfStore;

// The header button of the shelf page: "Clear", shown while the shelf holds anything.
class ShelfHeaderActions final : public QWidget
{
    Q_OBJECT
public:
    explicit ShelfHeaderActions(ShelfStore &store, QWidget *parent = nullptr);
    [[nodiscard]] ChipButton *clearButton() const { return m_clear; }

private:
    ShelfStore &m_store;
    ChipButton *m_clear;
};

// The shelf tool's page: a grid of the parked files (or an empty state), a drop target over
// the whole page, and under the grid the convert strip or the last conversion's result.
class ShelfView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 8;

    ShelfView(ShelfStore &store, NotchState &state, QWidget *parent = nullptr);
    ~ShelfView() override;

    [[nodiscard]] static QString subtitle(int itemCount);

    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QList<ShelfCell *> cells() const { return m_cells; }
    [[nodiscard]] ConvertStrip *convertStrip() const { return m_strip; }
    [[nodiscard]] NameLine *messageLine() const { return m_message; }
    // Says which folders are looked at on a timer for want of a watch; hidden otherwise.
    [[nodiscard]] NameLine *watchNoticeLine() const { return m_watchNotice; }
    [[nodiscard]] ShelfHeaderActions *headerActions() const { return m_actions; }
    [[nodiscard]] QWidget *dropOverlay() const { return m_overlay; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildGrid();
    void rebuildBottom();
    void updateOverlay();

    ShelfStore &m_store;
    PanelHeaderBinding *m_header;
    ShelfHeaderActions *m_actions;
    EmptyState *m_empty;
    QWidget *m_content;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QWidget *m_bottom;
    QVBoxLayout *m_bottomLayout;
    ConvertStrip *m_strip = nullptr;
    NameLine *m_message = nullptr;
    NameLine *m_watchNotice;
    QWidget *m_overlay;
    QList<ShelfCell *> m_cells;
};
