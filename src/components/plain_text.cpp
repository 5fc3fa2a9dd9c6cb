#include "components/plain_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

namespace PlainText {

namespace {

// Shows a tool tip that Qt would read as markup as the text it is instead.
class ToolTipsAsWritten final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString text = widget->toolTip();
        // Text that cannot pass for markup already shows as written.
        if (text.isEmpty() || !Qt::mightBeRichText(text))
            return false;
        QToolTip::showText(
            static_cast<QHelpEvent *>(event)->globalPos(), toolTip(text), widget, QRect(), widget->toolTipDuration());
        return true;
    }
};

} // namespace

void makePlain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(
        label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse & ~Qt::LinksAccessibleByKeyboard);
}

QString toolTip(const QString &text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    // A tool tip has no plain-text switch: it gets markup that says exactly the text.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void showToolTipsAsWritten()
{
    static QPointer<ToolTipsAsWritten> filter;
    if (filter || !qApp)
        return;
    filter = new ToolTipsAsWritten(qApp);
    qApp->installEventFilter(filter);
}

} // namespace PlainText
