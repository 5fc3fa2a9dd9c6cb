#pragma once

#include "settings/support_form.h"

#include <QWidget>

class ChipButton;
class DesktopOpener;
class NotchState;
class QPlainTextEdit;
class SupportCategoryRow;
class TextLine;
class TypingBatch;

// The support tool: what the message is about, the message, and Continue in the panel header,
// which opens a page of the web site or a mail to support in the desktop's mail handler.
// Nothing is sent, stored or logged here.
class SupportView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        DesktopOpener &opener;
        QString system; // the mail footer's system line
        QString shortVersion; // "0.1.0", or "dev"
    };
    SupportView(Services services, NotchState &state, QWidget *parent = nullptr);
    ~SupportView() override;

    [[nodiscard]] SupportForm::Category category() const { return m_category; }
    void setCategory(SupportForm::Category category);
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] ChipButton *continueButton() const { return m_continue; }
    [[nodiscard]] bool placeholderVisible() const;
    // The line under the field that says what Continue cannot do as asked: a message cut to fit
    // a mail link, or nothing on the desktop to open the mail or the page. Hidden otherwise.
    [[nodiscard]] TextLine *noteLine() const { return m_note; }
    // The category rows, in list order.
    [[nodiscard]] QList<QWidget *> rows() const;
    void pressContinue();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void showNote();
    void openingFailed();

    Services m_s;
    SupportForm::Category m_category = SupportForm::Category::feedback;
    QList<SupportCategoryRow *> m_rows;
    QPlainTextEdit *m_editor = nullptr;
    QWidget *m_placeholder = nullptr;
    ChipButton *m_continue = nullptr;
    TextLine *m_note = nullptr;
    TypingBatch *m_typing = nullptr;
    QString m_openFailure; // until the text or the category changes
    // The scheme of the address handed to the desktop, until it fails or the page hides.
    QString m_opening;
};
