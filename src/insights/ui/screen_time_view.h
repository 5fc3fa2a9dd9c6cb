/*
 * Declares a widget that shows figures from objects it doesn't own: state, tracker, defaults and
 * clock are kept by reference, so they have to outlive the page. What the page asks of the rest of
 * the program goes out through the callbacks in Actions, which keeps the recap and settings
 * windows out of this header. The accessors hand out plain pointers to its parts, and a caller has
 * to allow for a part that isn't there.
 */
#pragma once

#include "components/gauges.h"
#include "insights/screen_time.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class Clock;
class DefaultsStore;
class NotchState;
class PanelHeaderBinding;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QTimer;
class ChipButton;
class CircleIconButton;
class EmptyState;
class TextLine;

// The screen-time page: today's total, the application in front, sessions, time by category
// (list, donut and bar) and the five applications used longest.
class ScreenTimeView final : public QWidget
{
    Q_OBJECT
public:
    // setupInsights fills these for the registered page: collapse folds the notch state,
    // showWrapped opens the recap window on the period it already has, and showToolSettings picks
    // the tools tab before the settings open.
    struct Actions
    {
        std::function<void()> collapse;
        std::function<void()> showWrapped;
        std::function<void()> showToolSettings;
    };

    // With a parent, Qt deletes the page along with it; without one, the caller has to.
    ScreenTimeView(NotchState &state, ScreenTime &tracker, DefaultsStore &defaults, Clock &clock, Actions actions,
        QWidget *parent = nullptr);
    ~ScreenTimeView() override;

    static inline const QString compactKey = QStringLiteral("screenTimeCompact");
    [[nodiscard]] static QString categoryName(ScreenTime::Category category);
    [[nodiscard]] static QString categorySymbol(ScreenTime::Category category);
    [[nodiscard]] static QColor categoryColor(ScreenTime::Category category);
    // "Saturday · Dec 12" in English.
    [[nodiscard]] static QString subtitle(const QDate &date);

    // For tests and screenshots.
    [[nodiscard]] bool showsEmptyState() const;
    [[nodiscard]] QString emptyText() const;
    // Null until a card is set and again once that card is deleted, because the member is a
    // QPointer. The chart row, donut and bar behave the same way.
    [[nodiscard]] QWidget *nowCard() const { return m_nowCard; }
    [[nodiscard]] QWidget *chartRow() const { return m_chartRow; }
    [[nodiscard]] DonutChart *donut() const { return m_donut; }
    [[nodiscard]] SegmentedBar *bar() const { return m_bar; }
    // The list is a copy but its pointers are plain ones, so don't keep it past the deletion of
    // the rows.
    [[nodiscard]] QList<QWidget *> insightRows() const { return m_insightRows; }
    [[nodiscard]] QList<QWidget *> legendRows() const { return m_legendRows; }
    [[nodiscard]] QList<QWidget *> rankRows() const { return m_rankRows; }
    [[nodiscard]] ChipButton *totalChip() const { return m_total; }
    [[nodiscard]] ChipButton *appsChip() const { return m_apps; }
    [[nodiscard]] CircleIconButton *wrappedButton() const { return m_wrapped; }
    [[nodiscard]] CircleIconButton *compactButton() const { return m_compactButton; }
    [[nodiscard]] ChipButton *settingsButton() const { return m_settings; }
    [[nodiscard]] QWidget *headerActions() const { return m_actions; }
    [[nodiscard]] bool compact() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addHeaderActions();
    [[nodiscard]] QWidget *buildInsightsColumn();
    [[nodiscard]] QWidget *buildDetailColumn();
    [[nodiscard]] QWidget *buildRanking(const QList<AppUsage> &today, QWidget *detail);
    void addChartAndLegend(
        const std::vector<std::pair<ScreenTime::Category, double>> &categories, QWidget *ranking, QWidget *detail);
    void rebuild();
    void toggleCompact();
    void clearColumn(QVBoxLayout *layout);

    NotchState &m_state;
    ScreenTime &m_tracker;
    DefaultsStore &m_defaults;
    Clock &m_clock;
    // The callbacks handed to the constructor; m_actions below is a widget, the one
    // headerActions() returns.
    Actions m_do;

    QWidget *m_actions = nullptr;
    CircleIconButton *m_wrapped = nullptr;
    ChipButton *m_total = nullptr;
    ChipButton *m_apps = nullptr;
    CircleIconButton *m_compactButton = nullptr;
    PanelHeaderBinding *m_header = nullptr;

    QStackedWidget *m_stack = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_columns = nullptr;
    TextLine *m_average = nullptr;
    TextLine *m_longest = nullptr;
    QVBoxLayout *m_categoryList = nullptr;
    ChipButton *m_settings = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_detail = nullptr;
    QPointer<QWidget> m_nowCard;
    QPointer<QWidget> m_chartRow;
    // QPointer casts down from QObject, so the inline accessors need the full chart types; a
    // forward declaration like those above isn't enough.
    QPointer<DonutChart> m_donut;
    QPointer<SegmentedBar> m_bar;
    // Unlike the QPointers above, these lists don't notice a deleted widget: whatever deletes the
    // rows must also clear or refill them.
    QList<QWidget *> m_insightRows;
    QList<QWidget *> m_legendRows;
    QList<QWidget *> m_rankRows;
    QTimer *m_second = nullptr;
};
