#pragma once

#include "components/animation.h"
#include "components/buttons.h"
#include "components/interactive_widget.h"
#include "shelf/shelf_item.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QTimer;
class ShelfStore;

// One of the two round buttons that appear over a tile's corners under the pointer.
class TileButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    TileButton(QString symbol, QColor fill, std::function<double()> appear, QWidget *parent = nullptr);
    [[nodiscard]] QString symbol() const { return m_symbol; }

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_fill;
    std::function<double()> m_appear;
    PressFeedback m_press;
};

// One tile of the shelf: the file's icon and name, dimmed with a red badge when the file is
// gone; hover buttons to convert (images) and remove; double-click opens, dragging hands the
// file out, the context menu offers the rest.
class ShelfCell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 96;
    static constexpr int kIconSide = 46;

    ShelfCell(ShelfStore &store, ShelfItem item, QWidget *parent = nullptr);
    ~ShelfCell() override;

    [[nodiscard]] const ShelfItem &item() const { return m_item; }
    // Where the file is now (worked out afresh on every call), and whether it is gone.
    [[nodiscard]] std::optional<QString> location() const;
    [[nodiscard]] bool isMissing() const { return !location(); }
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    [[nodiscard]] TileButton *convertButton() const { return m_convert; }
    [[nodiscard]] TileButton *removeButton() const { return m_remove; }
    [[nodiscard]] QString toolTipText() const;
    // The name as laid out: at most two lines, cut in the middle when longer.
    [[nodiscard]] QStringList nameLines() const;
    [[nodiscard]] static QStringList nameLines(const QString &name, const QFont &font, double width);
    [[nodiscard]] static const QFont &nameFont();
    // The context menu as it would open now (the caller owns it).
    [[nodiscard]] QMenu *buildContextMenu(QWidget *parent = nullptr);
    // Runs the double-click action.
    void openFile();
    // The drag's data for the file, or none for a file that is gone.
    [[nodiscard]] class QMimeData *dragData() const;
    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A drag of the file out of the tile is starting / has ended.
    void dragStarted();
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setHovering(bool hovering);
    void updateButtons();
    void placeButtons();

    ShelfStore &m_store;
    ShelfItem m_item;
    bool m_hovering = false;
    Anim::SpringValue m_hover;
    TileButton *m_convert;
    TileButton *m_remove;
    QTimer *m_spinner;
    double m_spinAngle = 0;
    QPoint m_pressPos;
    bool m_pressed = false;
};
