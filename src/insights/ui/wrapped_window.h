#pragma once

#include "components/drop_shadow.h"
#include "components/window_look.h"
#include "insights/ui/share_menu.h"
#include "insights/wrapped_summary.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WrappedModel;

// The card's preview, fitted into its frame with rounded corners and a soft shadow below.
class WrappedPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit WrappedPreview(WrappedModel &model, QWidget *parent = nullptr);
    // The card's 344 × 430 frame inside the widget, which leaves room around it for the shadow.
    [[nodiscard]] QRect frameRect() const;
    // Where the card is drawn inside the widget.
    [[nodiscard]] QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WrappedModel &m_model;
    DropShadow m_shadow;
};

// The recap window's content: the card, the period, the highlight and notes, the card's
// optional tiles, and Share, Save and Copy.
class WrappedView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize {710, 474};

    WrappedView(WrappedModel &model, ShareTargets targets, QWidget *parent = nullptr);

    [[nodiscard]] WrappedPreview *preview() const { return m_preview; }
    [[nodiscard]] QPushButton *periodButton(WrappedPeriod period) const;
    [[nodiscard]] QLabel *highlightLabel() const { return m_highlight; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QLabel *partialLabel() const { return m_partial; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QCheckBox *topAppToggle() const { return m_topApp; }
    [[nodiscard]] QCheckBox *aiToggle() const { return m_ai; }
    [[nodiscard]] QCheckBox *projectToggle() const { return m_project; }
    [[nodiscard]] QPushButton *shareButton() const { return m_share; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    // The share menu while it is open.
    [[nodiscard]] QWidget *shareMenu() const { return m_shareMenu; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QHBoxLayout *periodPicker(QWidget *side);
    [[nodiscard]] QVBoxLayout *cardOptions(QWidget *side);
    [[nodiscard]] QHBoxLayout *actionButtons(QWidget *side);
    void sync();
    void share();

    WrappedModel &m_model;
    ShareTargets m_targets;
    WrappedPreview *m_preview = nullptr;
    QButtonGroup *m_periods = nullptr;
    QLabel *m_highlight = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_partial = nullptr;
    QLabel *m_status = nullptr;
    QCheckBox *m_topApp = nullptr;
    QCheckBox *m_ai = nullptr;
    QCheckBox *m_project = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_copy = nullptr;
    QPointer<QWidget> m_shareMenu;
};

// The one recap window, made on first use and kept for the run; closing only hides it.
class WrappedWindow final : public QObject
{
    Q_OBJECT
public:
    WrappedWindow(WrappedModel &model, ShareTargets targets, WindowLook::Sources look = {}, QObject *parent = nullptr);
    ~WrappedWindow() override;

    // Opens (or brings back) the window, on the given period when one is given; the figures
    // are recomputed either way.
    void show(std::optional<WrappedPeriod> period);
    [[nodiscard]] QWidget *window() const { return m_window; }
    [[nodiscard]] WrappedView *view() const { return m_view; }

private:
    WrappedModel &m_model;
    ShareTargets m_targets;
    WindowLook::Sources m_look;
    QPointer<QWidget> m_window;
    WrappedView *m_view = nullptr;
};
