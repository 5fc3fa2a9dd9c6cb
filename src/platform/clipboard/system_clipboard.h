#pragma once

#include "platform/linux_backend.h"

#include "platform/clipboard/clipboard.h"

// The clipboard of the running display, through Qt.
class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
    void setImage(const QImage &image) override;
    void setFiles(const QList<QUrl> &files) override;
};
