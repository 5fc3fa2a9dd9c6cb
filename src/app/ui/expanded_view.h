#pragma once

#include "core/tab.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class AppSettings;
class CircleIconButton;
class Fader;
class HeaderTitle;
class NotchState;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class ToolButton;
class ToolGlyph;

// The open panel's content: a header (tool glyph, title and subtitle, the tool's own buttons,
// settings and close), the tool named by NotchState::tab, the rail of enabled tools at the right
// edge and a round close button in the lower right corner.
class ExpandedView final : public QWidget
{
    Q_OBJECT
public:
    ExpandedView(NotchState &state, AppSettings &settings, QWidget *parent = nullptr);
    ~ExpandedView() override;

    // The tool view on screen (a placeholder when the tool registered none).
    [[nodiscard]] QWidget *toolView() const { return m_toolView; }
    [[nodiscard]] QList<ToolButton *> railButtons() const;
    [[nodiscard]] CircleIconButton *closeButton() const { return m_closeButton; }
    [[nodiscard]] CircleIconButton *cornerCloseButton() const { return m_cornerClose; }
    [[nodiscard]] CircleIconButton *settingsButton() const { return m_settingsButton; }
    // The update pill's place in the header (null when no pill is built); shown on the dashboard.
    [[nodiscard]] QWidget *updatePillHolder() const { return m_updatePill; }
    [[nodiscard]] QScrollArea *railScroll() const { return m_railScroll; }
    // Whether a newly chosen tool is still fading in.
    [[nodiscard]] bool isSwitching() const;

signals:
    // A tool's view was put on screen (also the first, while the view is built).
    void toolViewChanged(QWidget *view);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureValidTab();
    void showTool();
    QWidget *buildHeader();
    QWidget *buildContentHost();
    QWidget *buildRail();
    void followStateAndSettings();
    void rebuildRail();
    // Scrolls the rail so the selected tool's button sits in the middle (as far as it can).
    void centreRail();
    void syncHeader();
    void openSettings();

    NotchState &m_state;
    AppSettings &m_settings;
    ToolGlyph *m_glyph = nullptr;
    HeaderTitle *m_title = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QPointer<QWidget> m_headerActions;
    CircleIconButton *m_settingsButton = nullptr;
    QWidget *m_updatePill = nullptr;
    CircleIconButton *m_closeButton = nullptr;
    CircleIconButton *m_cornerClose = nullptr;
    QWidget *m_contentHost = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_toolView;
    std::unique_ptr<Fader> m_toolFade;
    QScrollArea *m_railScroll = nullptr;
    QWidget *m_railColumn = nullptr;
    QHash<Tab, ToolButton *> m_railButtons;
    Tab m_shownTab;
    bool m_hasShownTab = false;
    QRect m_loggedClosePlace;
};
