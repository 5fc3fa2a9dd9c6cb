#pragma once

#include "components/animation.h"
#include "components/kit_styles.h"

#include <QWidget>

#include <functional>

class QLineEdit;

// One-line field that hands its trimmed text to onSubmit on Return and then clears itself;
// blank input is kept and not submitted. Takes keyboard focus when shown.
class QuickAddField final : public QWidget
{
    Q_OBJECT
public:
    QuickAddField(QString placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent = nullptr);

    [[nodiscard]] QString draft() const;
    void setDraft(const QString &draft);
    // What Return does.
    void submit();
    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QColor currentIconColor() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::QuickAddField &m_st;
    std::function<void(const QString &)> m_onSubmit;
    QLineEdit *m_edit;
    Anim::SpringValue m_focus;
    QRect m_loggedPlace;
};
