#include "settings/ui/update_alert_presenter.h"

#include "components/plain_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox *makeBox(const QString &title, const QString &text)
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, so the notch and the rest of the app stay usable while it is up; kept above
    // other windows, since without a parent nothing else keeps it in sight.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Velmora"));
    // The version in both texts comes from the feed: shown as written, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(text);
    for (QLabel *label : box->findChildren<QLabel *>())
        PlainText::makePlain(label);
    return box;
}

void present(QMessageBox *box)
{
    box->show();
    box->raise();
    box->activateWindow();
}
} // namespace

void UpdateAlertPresenter::showUpdate(const QString &title, const QString &text, std::function<void(Answer)> done)
{
    QMessageBox *box = makeBox(title, text);
    QPushButton *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    QPushButton *whatsNew = box->addButton(QStringLiteral("What's new"), QMessageBox::ActionRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [done, download, whatsNew](QAbstractButton *b) {
        done(b == download ? Answer::download : b == whatsNew ? Answer::whatsNew : Answer::later);
    });
    present(box);
}

void UpdateAlertPresenter::showMessage(const QString &title, const QString &text)
{
    QMessageBox *box = makeBox(title, text);
    box->setStandardButtons(QMessageBox::Ok);
    present(box);
}
