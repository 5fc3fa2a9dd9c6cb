#pragma once

#include "settings/update_notice.h"

// The update note's alerts as non-modal message boxes: the app keeps running while one is open.
class UpdateAlertPresenter final : public UpdateAlerts
{
public:
    void showUpdate(const QString &title, const QString &text, std::function<void(Answer)> done) override;
    void showMessage(const QString &title, const QString &text) override;
};
