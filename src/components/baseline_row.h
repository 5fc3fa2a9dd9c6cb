#pragma once

#include <QHBoxLayout>

// A row whose texts stand on one line: a large figure beside its small word, a tag, a caption.
// Laid out across as a QHBoxLayout (spacing, stretches, widths); down, each text keeps its own
// height and sits so that its first baseline is the row's, and the row is as high as that makes
// it. A text drawn smaller where the row is narrow keeps its baseline. A widget that is not a
// text sits on the baseline with its bottom.
class BaselineRow final : public QHBoxLayout
{
    Q_OBJECT
public:
    explicit BaselineRow(int spacing, QWidget *parent = nullptr);

    // A text of the row (a TextLine or a StatusTag), on the row's baseline.
    void addText(QWidget *text, int stretch = 0);

    // Where the widget's first baseline lies from its top when it is `height` high, at its
    // present width; without a height, where it paints it now.
    [[nodiscard]] static double baselineOf(const QWidget *widget, double height);
    [[nodiscard]] static double baselineOf(const QWidget *widget);

    void setGeometry(const QRect &rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize maximumSize() const override;

private:
    // The height of the items standing on one baseline, and that baseline from the top.
    struct Stack
    {
        double baseline = 0;
        int height = 0;
    };
    [[nodiscard]] Stack stack() const;
    [[nodiscard]] int withMargins(int height) const;
};
