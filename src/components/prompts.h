#pragma once

#include "components/kit_styles.h"

#include <QWidget>

#include <functional>
#include <optional>

class ProminentChip;

// Centred symbol and message for an empty list; takes all the room it is given.
class EmptyState final : public QWidget
{
    Q_OBJECT
public:
    EmptyState(QString icon, QString text, std::optional<QString> subtitle, QWidget *parent = nullptr);
    EmptyState(const KitStyle::EmptyState &st, QString icon, QString text, std::optional<QString> subtitle,
        QWidget *parent = nullptr);

    void setContent(QString icon, QString text, std::optional<QString> subtitle);
    [[nodiscard]] QString text() const { return m_text; }
    // Empty when there is none.
    [[nodiscard]] QString subtitle() const { return m_subtitle.value_or(QString()); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double contentHeight() const;
    const KitStyle::EmptyState &m_st;
    QString m_icon;
    QString m_text;
    std::optional<QString> m_subtitle;
};

// Symbol and message above a button that asks for a permission, a little above the middle of
// the room it is given.
class PermissionPrompt final : public QWidget
{
    Q_OBJECT
public:
    PermissionPrompt(
        QString icon, QString text, QString button, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] ProminentChip *button() const { return m_button; }
    // An optional line under the message (a path), cut in the middle where it is too long.
    void setDetail(const QString &detail);
    [[nodiscard]] const QString &detail() const { return m_detail; }
    // The detail as painted at the current width.
    [[nodiscard]] QString shownDetail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double buttonOffset() const; // from the symbol's top to the button's
    const KitStyle::PermissionPrompt &m_st;
    QString m_icon;
    QString m_text;
    QString m_detail;
    ProminentChip *m_button;
};
