#pragma once

#include "tools/dev_server.h"

#include <QWidget>

#include <functional>

class DesktopOpener;
class ChipButton;
class CircleIconButton;
class DevServerMonitor;
class EmptyState;
class NotchState;
class PanelHeaderBinding;
class QScrollArea;
class QVBoxLayout;
class StatusTag;
class TextLine;

// One row of the dev-servers page: the port, the project with its kind, the folder or pid,
// then Open (for servers with a page) and Stop (a spinner while the stop is under way). A row
// of a server that was stopped and has gone is dimmed, says "Stopped" and has no buttons.
class DevServerRow final : public QWidget
{
    Q_OBJECT
public:
    DevServerRow(DevServer server, DevServerMonitor &monitor, DesktopOpener &opener,
        std::function<void(const DevServer &)> stop, bool stopped = false, QWidget *parent = nullptr);

    [[nodiscard]] const DevServer &server() const { return m_server; }
    void setStopping(bool stopping);
    [[nodiscard]] bool isStopped() const { return m_stoppedMark != nullptr; }
    [[nodiscard]] TextLine *stoppedMark() const { return m_stoppedMark; }

    [[nodiscard]] TextLine *portLine() const { return m_port; }
    [[nodiscard]] TextLine *projectLine() const { return m_project; }
    [[nodiscard]] StatusTag *tag() const { return m_tag; }
    [[nodiscard]] QWidget *detailLine() const { return m_detail; }
    // The text the detail line shows at its width (cut in the middle when too long).
    [[nodiscard]] QString shownDetail() const;
    [[nodiscard]] ChipButton *openButton() const { return m_open; }
    [[nodiscard]] CircleIconButton *stopButton() const { return m_stop; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }

private:
    DevServer m_server;
    TextLine *m_port = nullptr;
    TextLine *m_project = nullptr;
    StatusTag *m_tag = nullptr;
    QWidget *m_detail = nullptr;
    ChipButton *m_open = nullptr;
    CircleIconButton *m_stop = nullptr;
    QWidget *m_spinner = nullptr;
    TextLine *m_stoppedMark = nullptr;
};

// The dev-servers page: the monitor's list, one row per server, or an empty state; the header
// says how many run and offers a rescan. The page is one of the monitor's viewers while shown.
// Open hands the server's address to the desktop's browser. A server stopped from the page keeps
// its row, marked stopped, while the pointer stays on the list: the rows below never move up
// under the pointer, where a second click would stop another server.
class DevServersView final : public QWidget
{
    Q_OBJECT
public:
    DevServersView(DevServerMonitor &monitor, DesktopOpener &opener, NotchState &state, QWidget *parent = nullptr);
    ~DevServersView() override;

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QWidget *headerActions() const { return m_actions; }
    [[nodiscard]] CircleIconButton *rescanButton() const { return m_rescan; }
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    // The scrolling list of rows (the area the pointer enters and leaves).
    [[nodiscard]] QWidget *listArea() const;
    [[nodiscard]] QList<DevServerRow *> rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateStopping();
    void stopFromRow(const DevServer &server);
    void letGoOfStopped();

    DevServerMonitor &m_monitor;
    DesktopOpener &m_opener;
    PanelHeaderBinding *m_header = nullptr;
    QWidget *m_actions = nullptr;
    CircleIconButton *m_rescan = nullptr;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<DevServerRow *> m_rows;
    // Servers stopped from this page, kept in place while the pointer is on the list.
    QList<DevServer> m_stopped;
    bool m_pointerOnList = false;
    bool m_watching = false;
};
