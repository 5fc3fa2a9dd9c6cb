#pragma once

#include "shelf/image_converter.h"
#include "shelf/shelf_item.h"

#include <QList>
#include <QWidget>

class ChipButton;
class CircleIconButton;
class ShelfStore;

// The row under the shelf grid while the user picks a conversion for one image: its name, one
// chip per conversion that makes sense for it, and a button that closes the row.
class ConvertStrip final : public QWidget
{
    Q_OBJECT
public:
    ConvertStrip(ShelfStore &store, ShelfItem item, QWidget *parent = nullptr);

    [[nodiscard]] const ShelfItem &item() const { return m_item; }
    [[nodiscard]] QList<ChipButton *> chips() const { return m_chips; }
    [[nodiscard]] CircleIconButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QString shownName() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShelfStore &m_store;
    ShelfItem m_item;
    class NameLine *m_name;
    QList<ChipButton *> m_chips;
    CircleIconButton *m_cancel;
};

// One line of text cut in the middle when it does not fit.
class NameLine final : public QWidget
{
    Q_OBJECT
public:
    NameLine(QFont font, QColor color, QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    // What is painted at the current width.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};
