#pragma once

#include "components/animation.h"
#include "components/interactive_widget.h"
#include "components/kit_styles.h"

#include <QColor>
#include <QString>

#include <optional>

// A text and/or a symbol, the label of every kit button.
struct ButtonLabel
{
    QString text;
    QString symbol;
    // A smaller symbol after the text (a chevron), in the label's colour or its own.
    QString trailingSymbol = {};
    std::optional<QColor> trailingColor = {};
    // The label fills its button: symbol and text at the start, the trailing symbol at the end.
    bool spread = false;
    // Digits in cells of one width, so a changing figure (a score) keeps its width.
    bool monospacedDigits = false;
};

// Paints a button label centred in a rectangle: the symbol, then the text.
class ButtonLabelPainter final
{
public:
    ButtonLabelPainter(const ButtonLabel &label, const QFont &font, double iconSpacing);
    [[nodiscard]] QSizeF size() const;
    // Centred in `rect`, or across it for a spread label.
    void paint(QPainter &p, const QRectF &rect, const QColor &color) const;

private:
    [[nodiscard]] double symbolSide() const;
    [[nodiscard]] double trailingSide() const;
    [[nodiscard]] double textWidth() const;
    const ButtonLabel &m_label;
    const QFont &m_font;
    double m_iconSpacing;
};

// The press feedback of plain buttons for any custom-painted InteractiveWidget: feed it the
// pressed state from onStateChanged and apply it at the top of paintEvent; the content then
// shrinks to 0.94 and fades to 0.8 while held, springing back on release.
class PressFeedback final
{
public:
    explicit PressFeedback(QWidget *widget, const KitStyle::Pressable &st = KitStyle::pressable());

    void setPressed(bool pressed);
    // Scales about the centre of `rect` and sets the opacity.
    void apply(QPainter &p, const QRectF &rect) const;
    [[nodiscard]] double scale() const;
    [[nodiscard]] double opacity() const;

private:
    const KitStyle::Pressable &m_st;
    Anim::SpringValue m_press;
};

// Plain button with press feedback only: its label shrinks to 0.94 and fades to 0.8 while held.
class PressableButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    PressableButton(
        ButtonLabel label, QFont font, QColor color, std::function<void()> action, QWidget *parent = nullptr);

    void setLabel(ButtonLabel label);
    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override;
    // A text may be cut with "…"; symbols alone cannot give way, so a layout keeps them whole.
    [[nodiscard]] QSize minimumSizeHint() const override;
    // Scale and opacity of the content as painted now.
    [[nodiscard]] double contentScale() const;
    [[nodiscard]] double contentOpacity() const;

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::Pressable &m_st;
    ButtonLabel m_label;
    QFont m_font;
    QColor m_color;
    PressFeedback m_press;
};

// Label in a filled capsule; the look comes from its style (primary, chip, prominent chip).
class CapsuleButton : public InteractiveWidget
{
    Q_OBJECT
public:
    CapsuleButton(
        const KitStyle::CapsuleButton &st, ButtonLabel label, std::function<void()> action, QWidget *parent = nullptr);

    void setLabel(ButtonLabel label);
    [[nodiscard]] const ButtonLabel &label() const { return m_label; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // Colours and scale as painted now (animated values included).
    [[nodiscard]] QColor currentFill() const;
    [[nodiscard]] QColor currentLabelColor() const;
    [[nodiscard]] double currentScale() const;

protected:
    void syncSizePolicy();
    void setTintOverride(std::optional<QColor> tint);
    void setSelectedState(bool selected, bool animated = true);
    [[nodiscard]] bool selectedState() const { return m_selected; }
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::CapsuleButton &m_st;
    ButtonLabel m_label;
    std::optional<QColor> m_tint;
    bool m_selected = false;
    Anim::SpringValue m_press;
    Anim::SpringValue m_over;
    Anim::SpringValue m_selection;
};

// Filled capsule in a tint colour with a black label.
class PrimaryButton final : public CapsuleButton
{
    Q_OBJECT
public:
    PrimaryButton(ButtonLabel label, QColor tint, std::function<void()> action, QWidget *parent = nullptr);
    void setTint(const QColor &tint) { setTintOverride(tint); }
};

// Capsule chip: white with a black label when selected (hover ignored), else a strong surface
// that lightens under the pointer.
class ChipButton final : public CapsuleButton
{
    Q_OBJECT
public:
    ChipButton(ButtonLabel label, bool selected, std::function<void()> action, QWidget *parent = nullptr);
    void setSelected(bool selected) { setSelectedState(selected); }
    [[nodiscard]] bool isSelected() const { return selectedState(); }
};

// Emphasised chip: white capsule, black label, dimming while pressed.
class ProminentChip final : public CapsuleButton
{
    Q_OBJECT
public:
    ProminentChip(ButtonLabel label, std::function<void()> action, QWidget *parent = nullptr);
};

// Round symbol button: the symbol at 0.42 of the side, a fill that lightens under the pointer.
class CircleIconButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString systemName;
        double size = 28;
        QColor tint;
        QColor fill;
        std::optional<QString> help;
    };
    CircleIconButton(Options options, std::function<void()> action, QWidget *parent = nullptr);

    void setSystemName(const QString &systemName);
    void setTint(const QColor &tint);
    [[nodiscard]] QString systemName() const { return m_options.systemName; }
    [[nodiscard]] double symbolSide() const;
    [[nodiscard]] QColor currentFill() const;
    [[nodiscard]] double currentScale() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QColor overFill() const;
    const KitStyle::CircleIconButton &m_st;
    Options m_options;
    PressFeedback m_press;
    Anim::SpringValue m_over;
};
