#pragma once

#include "components/interactive_widget.h"
#include "core/palette.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class PermissionPrompt;
class QVBoxLayout;

// What the Today pages share beyond the component kit: theme shorthands and a few widgets of
// their own.
namespace TodayStyle {
[[nodiscard]] QColor color(const Rgba &rgba, double opacity = 1.0);
[[nodiscard]] QFont themeFont(double pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont rowTitle();
[[nodiscard]] QFont body();
[[nodiscard]] QFont caption();
[[nodiscard]] QFont eyebrow();
} // namespace TodayStyle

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

// Where the chosen calendar folder is and how the user chooses another: the "denied" prompts
// of the calendar pages name the folder and offer the chooser. The Today setup hands it in.
struct CalendarFolderAccess
{
    std::function<QString()> folder;
    std::function<void()> choose;
};

// The prompt of a calendar folder that is missing or cannot be read; its button runs choose.
[[nodiscard]] PermissionPrompt *unreadableFolderPrompt(const QString &symbol, std::function<void()> choose);

} // namespace TodayKit
