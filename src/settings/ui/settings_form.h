#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>

class AppSettings;
class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

// The grouped form the settings pages are made of: sections with an optional header, their rows
// in a rounded box, and explanatory captions.
class FormSection final : public QWidget
{
    Q_OBJECT
public:
    explicit FormSection(const QString &header, QWidget *parent = nullptr);

    // Adds a row to the box and returns it.
    QWidget *addRow(QWidget *row);
    // A caption-font, secondary-colour text inside the box.
    QLabel *addCaption(const QString &text);
    // A row: a label at the leading edge and content at the trailing edge.
    QWidget *addLabeledRow(const QString &label, QWidget *content);
    [[nodiscard]] QLabel *header() const { return m_header; }
    // Less room around and between the rows.
    void setDense(bool dense);
    // Room above the box of a section without a header that opens its page: its edge then lines
    // up with the middle of the capitals of the header that opens every other page.
    void setLeadIn(bool leadIn);

private:
    QLabel *m_header = nullptr;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_box = nullptr;
};

class FormPage : public QScrollArea
{
    Q_OBJECT
public:
    explicit FormPage(QWidget *parent = nullptr);
    FormSection *addSection(const QString &header = {});
    // Brings a section into view (its top at the top of the page when the page is long enough).
    void scrollToSection(FormSection *section);

protected:
    [[nodiscard]] QWidget *content() const { return m_content; }
    // Less room around and between the sections and their rows, for a page whose first sections
    // must all be seen in the window at once. Applies to the sections added before and after.
    void setDense(bool dense);

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_sections = nullptr;
    bool m_dense = false;
};

namespace FormKit {
// The font a size larger or smaller, whether it is sized in points or in pixels.
[[nodiscard]] QFont scaled(QFont font, double factor);
// Texts that explain a control: smaller, in the secondary colour, wrapped.
[[nodiscard]] QLabel *caption(const QString &text, QWidget *parent = nullptr);
void makeCaption(QLabel *label);
// A caption in red, for errors; hidden while its text is empty.
[[nodiscard]] QLabel *errorCaption(QWidget *parent = nullptr);
void setErrorText(QLabel *label, const QString &text);
// A title over a blurb, with an optional symbol before them.
[[nodiscard]] QWidget *titleBlurb(
    const QString &symbol, const QString &title, const QString &blurb, QWidget *parent = nullptr);
// A borderless symbol button.
[[nodiscard]] QToolButton *symbolButton(const QString &symbol, const QString &tooltip, QWidget *parent = nullptr);
} // namespace FormKit

// A borderless button that opens its menu: its title, then a chevron centred on the title's
// capitals, as one mark with it. (The style's own indicator is a small arrow on the baseline
// that reads as a stray mark.)
class PullDownButton final : public QToolButton
{
    Q_OBJECT
public:
    explicit PullDownButton(const QString &text, QWidget *parent = nullptr);
    // Where the chevron is drawn.
    [[nodiscard]] QRectF indicatorRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int textLeft() const;
};

// A value with a label rebuilt from it and two buttons that step it within a range; a button
// that would step outside the range is disabled.
class Stepper final : public QWidget
{
    Q_OBJECT
public:
    Stepper(
        qint64 minimum, qint64 maximum, qint64 step, std::function<QString(qint64)> label, QWidget *parent = nullptr);

    [[nodiscard]] qint64 value() const { return m_value; }
    // Clamped to the range; emits valueChanged only on a real change.
    void setValue(qint64 value);
    void stepUp();
    void stepDown();
    [[nodiscard]] QLabel *label() const { return m_label; }
    [[nodiscard]] QToolButton *downButton() const { return m_down; }
    [[nodiscard]] QToolButton *upButton() const { return m_up; }

signals:
    void valueChanged(qint64 value);

private:
    void refresh();

    qint64 m_min;
    qint64 m_max;
    qint64 m_step;
    qint64 m_value;
    std::function<QString(qint64)> m_format;
    QLabel *m_label = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_up = nullptr;
};

// Binds controls to settings by key, through the settings table: the control shows the current
// value, follows every later change of the setting and writes the user's changes back.
namespace SettingBinding {

// Calls show with the current value now and after every change, while context lives.
void watch(QObject *context, AppSettings &settings, const QString &key, std::function<void(const QVariant &)> show);

// A check box for a bool setting.
QCheckBox *toggle(AppSettings &settings, const QString &key, const QString &text, QWidget *parent = nullptr);
// A stepper for an integer setting.
Stepper *stepper(AppSettings &settings, const QString &key, qint64 minimum, qint64 maximum, qint64 step,
    std::function<QString(qint64)> label, QWidget *parent = nullptr);

} // namespace SettingBinding
