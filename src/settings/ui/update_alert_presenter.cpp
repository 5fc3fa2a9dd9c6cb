#include "settings/ui/update_alert_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox *makeBox(const QString &title, const QString &text)
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Velmora"));
    box->setText(title);
    box->setInformativeText(text);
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
