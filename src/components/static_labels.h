#pragma once

#include "components/kit_styles.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPainter;
class TextLine;

// A symbol drawn as a tinted template, centred in its box.
class SymbolView final : public QWidget
{
    Q_OBJECT
public:
    SymbolView(QString symbol, double side, QColor color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_side;
    QColor m_color;
};

// Small coloured capsule tag.
class StatusTag final : public QWidget
{
    Q_OBJECT
public:
    StatusTag(QString text, QColor color, bool uppercased, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColor(const QColor &color);
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] const QFont &shownFont() const;
    [[nodiscard]] QSize sizeHint() const override;
    // Where its text's baseline lies from the top when the tag is `boxHeight` high.
    [[nodiscard]] double baseline(double boxHeight) const;
    // Paints a plain (not upper-cased) tag from x, centred on centreY, for rows that draw many
    // tags themselves; returns its width.
    static double paintPlain(QPainter &p, double x, double centreY, const QString &text, const QColor &color);
    // Width of such a tag.
    [[nodiscard]] static double plainWidth(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::StatusTag &m_st;
    QString m_text;
    QColor m_color;
    bool m_uppercased;
    QFont m_upperFont;
};

// Symbols beside texts that give way together: inside the widgets it covers (the dashboard's
// tiles, all of them) every section title shows its icon or none does, and every list row its
// glyph or none does, so that the grid reads as one design. Out of any, each decides alone.
class SymbolsGiveWay final : public QObject
{
    Q_OBJECT
public:
    // What shows a symbol beside a text that needs the room.
    class Member
    {
    public:
        enum class Kind { titleIcon, rowGlyph };
        virtual ~Member() = default;
        [[nodiscard]] virtual Kind symbolKind() const = 0;
        // Whether the texts keep their room with the symbol beside them, at the present size.
        [[nodiscard]] virtual bool symbolFits() const = 0;
        virtual void showSymbol(bool shown) = 0;
    };

    explicit SymbolsGiveWay(QObject *parent = nullptr);
    // The widgets inside `widget` give way with this one.
    void cover(QWidget *widget);
    // The one covering a widget or an ancestor of it; null where none does.
    [[nodiscard]] static SymbolsGiveWay *around(const QWidget *widget);
    // A member at a new size (object is the member itself, or the widget it serves): it joins,
    // and the members of its kind decide again. Hidden members have no say.
    void recheck(QObject *object, Member *member);

private:
    struct Joined
    {
        QPointer<QObject> object;
        Member *member;
    };
    QList<Joined> m_members;
};

// Section heading: optional symbol, title, then the trailing widget at the far end.
class SectionTitle final : public QWidget, public SymbolsGiveWay::Member
{
    Q_OBJECT
public:
    SectionTitle(QString title, std::optional<QString> icon, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *titleLine() const { return m_title; }
    // The icon before the title; null without one. A heading with an icon always shows it by
    // design; here, as a departure kept on purpose, the icon gives way in a row too narrow for
    // the title and the trailing content beside it, so neither is cut (with the other titles
    // around it, where a SymbolsGiveWay covers them).
    [[nodiscard]] QWidget *icon() const { return m_icon; }
    // The trailing content is a text that is cut where the row is narrow, and cut before the
    // icon gives way.
    void setTrailingCutsFirst(bool on);

    [[nodiscard]] Kind symbolKind() const override { return Kind::titleIcon; }
    [[nodiscard]] bool symbolFits() const override;
    void showSymbol(bool shown) override;

protected:
    bool event(QEvent *event) override;

private:
    void fitIcon();
    TextLine *m_title;
    QWidget *m_icon = nullptr;
    QWidget *m_trailing = nullptr;
    bool m_trailingCutsFirst = false;
};

// Small upper-case label above a value.
class Eyebrow final : public QWidget
{
    Q_OBJECT
public:
    explicit Eyebrow(QString text, QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] QString shownText() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::Eyebrow &m_st;
    QString m_text;
};

// One-pixel divider lines.
class HairlineH final : public QWidget
{
    Q_OBJECT
public:
    explicit HairlineH(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class HairlineV final : public QWidget
{
    Q_OBJECT
public:
    explicit HairlineV(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Title with an optional secondary line, each cut to one line.
class TitleSubtitle final : public QWidget
{
    Q_OBJECT
public:
    // The two lines' names in the layout marks: a view may let the title alone be cut.
    static inline const QString kTitlePart = QStringLiteral("title");
    static inline const QString kSubtitlePart = QStringLiteral("subtitle");

    TitleSubtitle(QString title, std::optional<QString> subtitle, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(std::optional<QString> subtitle);
    // A subtitle too long for the width is first drawn smaller, down to this share of its size,
    // before it is cut (a time or a date beside a title that gives way).
    void setSubtitleMinimumScale(double scale);
    // The subtitle's width at its full size; 0 without one.
    [[nodiscard]] double subtitleWidth() const;
    // The font the subtitle is drawn in at the present width.
    [[nodiscard]] QFont shownSubtitleFont() const;
    [[nodiscard]] int lineCount() const { return m_subtitle ? 2 : 1; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::TitleSubtitle &m_st;
    QString m_title;
    std::optional<QString> m_subtitle;
    double m_subtitleMinimumScale = 1.0;
};
