#pragma once

#include "components/interactive_widget.h"
#include "core/palette.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class EmptyState;
class ProminentChip;
class QVBoxLayout;

// The painted pieces the Today pages share: theme roles, symbols and a few small widgets.
// Kept in one place so moving to the shared component kit is a swap of this file.
namespace TodayStyle {
[[nodiscard]] QColor color(const Rgba &rgba, double opacity = 1.0);
[[nodiscard]] QFont themeFont(double pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont rowTitle();
[[nodiscard]] QFont body();
[[nodiscard]] QFont caption();
[[nodiscard]] QFont eyebrow();
// The locale's short time without seconds ("09:41", "9:41 AM").
[[nodiscard]] QString shortTime(const QTime &time);
} // namespace TodayStyle

// Named apart from the shared kit's widgets of the same roles.
namespace TodayKit {

// A symbol alone (check circles, trash cans).
class SymbolButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    SymbolButton(QString symbol, double pointSize, QColor color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol, const QColor &color);
    [[nodiscard]] const QString &symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_color;
};

// The join button of an event row: the service name beside a camera, on a capsule that turns
// white when the meeting starts soon.
class JoinButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    explicit JoinButton(QString text, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setProminent(bool prominent);
    [[nodiscard]] bool isProminent() const { return m_prominent; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_prominent = false;
};

// The pages' empty state: the kit's compact look, never squeezed below 90 points; an empty
// subtitle shows none.
[[nodiscard]] ::EmptyState *emptyState(const QString &symbol, const QString &text, const QString &subtitle = {});

// A message with a button that asks for access.
class PermissionPrompt final : public QWidget
{
    Q_OBJECT
public:
    PermissionPrompt(
        QString symbol, QString text, const QString &button, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] ProminentChip *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol, m_text;
    ProminentChip *m_button;
};

// Background of a list row: hover and highlight fills and a separator line. Pressing and
// releasing inside emits clicked().
class RowFrame : public InteractiveWidget
{
    Q_OBJECT
public:
    explicit RowFrame(QWidget *parent = nullptr);
    void setHighlighted(bool highlighted);
    void setSeparator(bool separator) { m_separator = separator; }
    void setCornerRadius(double radius) { m_radius = radius; }
    void setFills(double selected, double hover)
    {
        m_selectedFill = selected;
        m_hoverFill = hover;
    }
    [[nodiscard]] bool isHovering() const { return isOver(); }

signals:
    void hoverChanged(bool hovering);

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    bool m_separator = true;
    double m_radius = 8;
    double m_selectedFill = 0.08;
    double m_hoverFill = 0.05;
};

// Vertical scroll list without indicators; rows are replaced as a whole.
class RowList final : public QScrollArea
{
    Q_OBJECT
public:
    explicit RowList(int spacing = 0, QWidget *parent = nullptr);
    void setRows(const QList<QWidget *> &rows);
    [[nodiscard]] QList<QWidget *> rows() const;

private:
    QWidget *m_content;
    QVBoxLayout *m_layout;
};

// A one- or two-line label painted with elision.
class TextLine final : public QWidget
{
public:
    TextLine(QFont font, QColor color, QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setColor(const QColor &color);
    void setStrikeThrough(bool strike);
    void setMaxLines(int lines);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_maxLines > 1; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QStringList wrapped(int width) const;
    QFont m_font;
    QColor m_color;
    QString m_text;
    bool m_strike = false;
    int m_maxLines = 1;
};

} // namespace TodayKit
