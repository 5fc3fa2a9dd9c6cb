#pragma once

#include "components/buttons.h"
#include "components/interactive_widget.h"
#include "tools/menu_bar_icons.h"

#include <QImage>
#include <QWidget>

class CircleIconButton;
class EmptyState;
class Eyebrow;
class NotchState;
class PanelHeaderBinding;
class PermissionPrompt;
class QGridLayout;
class TextLine;

// The picture of a tray icon: the item's own pixels (the size nearest above side), else its
// themed icon, else nothing.
[[nodiscard]] QImage trayIconImage(const MenuBarIcon &icon, int side);
// Whether a file or theme icon the item names is still being loaded in the background (its
// image is then empty until it is in).
[[nodiscard]] bool trayIconLoading(const MenuBarIcon &icon);

// One tray icon's tile: the picture (an orange badge when hidden from the panel) over its label
// cut at the end.
class MenuBarTile final : public InteractiveWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSide = 34;

    MenuBarTile(MenuBarIcon icon, std::function<void()> action, QWidget *parent = nullptr);

    [[nodiscard]] const MenuBarIcon &icon() const { return m_icon; }
    // The label as painted at the current width.
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] QRectF iconRect() const;
    [[nodiscard]] QRectF badgeRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MenuBarIcon m_icon;
    QImage m_image;
    bool m_imagePending = false;
    PressFeedback m_press;
};

// The tray-icons page: the icons the desktop's tray hides and those it shows, as tiles in rows
// of eight; a prompt when no StatusNotifier service runs; an empty state without icons. The
// page is one of the model's viewers while shown.
class MenuBarView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 8;

    MenuBarView(MenuBarIcons &model, NotchState &state, QWidget *parent = nullptr);
    ~MenuBarView() override;

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] CircleIconButton *lookAgainButton() const { return m_lookAgain; }
    [[nodiscard]] QWidget *prompt() const { return m_promptBox; }
    [[nodiscard]] PermissionPrompt *permissionPrompt() const { return m_prompt; }
    [[nodiscard]] TextLine *promptNote() const { return m_note; }
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QWidget *lists() const { return m_lists; }
    [[nodiscard]] Eyebrow *hiddenHeading() const { return m_hiddenHeading; }
    [[nodiscard]] Eyebrow *visibleHeading() const { return m_visibleHeading; }
    // "Visible" under a hidden section, "In your panel" alone.
    [[nodiscard]] const QString &visibleHeadingText() const { return m_visibleHeadingText; }
    [[nodiscard]] QList<MenuBarTile *> hiddenTiles() const { return m_hiddenTiles; }
    [[nodiscard]] QList<MenuBarTile *> visibleTiles() const { return m_visibleTiles; }
    [[nodiscard]] TextLine *statusLine() const { return m_status; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void fill(QGridLayout *grid, QList<MenuBarTile *> &tiles, const QList<MenuBarIcon> &icons);

    MenuBarIcons &m_model;
    NotchState &m_state;
    PanelHeaderBinding *m_header = nullptr;
    QWidget *m_actions = nullptr;
    CircleIconButton *m_lookAgain = nullptr;
    QWidget *m_promptBox = nullptr;
    PermissionPrompt *m_prompt = nullptr;
    TextLine *m_note = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_lists = nullptr;
    Eyebrow *m_hiddenHeading = nullptr;
    Eyebrow *m_visibleHeading = nullptr;
    QWidget *m_hiddenGridBox = nullptr;
    QGridLayout *m_hiddenGrid = nullptr;
    QGridLayout *m_visibleGrid = nullptr;
    QList<MenuBarTile *> m_hiddenTiles;
    QList<MenuBarTile *> m_visibleTiles;
    TextLine *m_status = nullptr;
    QString m_visibleHeadingText;
    bool m_watching = false;
};
