#pragma once

#include "platform/clipboard/clipboard.h"

// Keeps what was written last, and counts the writes.
class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override
    {
        m_text = text;
        ++m_writes;
    }
    void setImage(const QImage &image) override
    {
        m_image = image;
        ++m_writes;
    }
    void setFiles(const QList<QUrl> &files) override
    {
        m_files = files;
        ++m_writes;
    }

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const QImage &image() const { return m_image; }
    [[nodiscard]] const QList<QUrl> &files() const { return m_files; }
    [[nodiscard]] int writes() const { return m_writes; }

private:
    QString m_text;
    QImage m_image;
    QList<QUrl> m_files;
    int m_writes = 0;
};
