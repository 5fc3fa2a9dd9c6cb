#pragma once

#include "insights/wrapped_card.h"
#include "insights/wrapped_summary.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Clipboard;
class DesktopOpener;
class Clock;

// What the recap window shows: the chosen period's figures, the card drawn from them with the
// chosen tiles, and the last save or copy message. Main thread only.
class WrappedModel final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Clock &clock;
        std::function<WrappedSummary::Sources()> sources;
        // Where "Save to Downloads" keeps the card.
        CardFiles::Saver saveCard;
        // Shows the saved card and takes the copied one.
        DesktopOpener &opener;
        Clipboard &clipboard;
    };

    explicit WrappedModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] WrappedPeriod period() const { return m_period; }
    // Recomputes the figures (also when the period is unchanged).
    void setPeriod(WrappedPeriod period);
    [[nodiscard]] const WrappedCardOptions &options() const { return m_options; }
    // Redraws the card from the figures already held.
    void setOptions(const WrappedCardOptions &options);
    [[nodiscard]] const std::optional<WrappedSummary> &summary() const { return m_summary; }
    [[nodiscard]] const QImage &card() const { return m_card; }
    [[nodiscard]] const std::optional<QString> &status() const { return m_status; }

    void refresh();
    // Into Downloads, off the GUI thread; the file is then shown in the file manager and the
    // status says where it went (or that it could not be kept). One save at a time.
    void save();
    [[nodiscard]] bool isSaving() const { return m_saving; }
    // The card onto the clipboard.
    void copy();
    // A finished scan of the agents' logs: once the figures have been asked for, they follow.
    void aiScanFinished();

    [[nodiscard]] static QString emptyNote();
    // The note under the highlight when history began late; empty when it did not.
    [[nodiscard]] static QString partialNote(const WrappedSummary &summary);
    // The sentence shared with the card; empty without a card.
    [[nodiscard]] QString shareText() const;
    // The card in the private temporary folder, for sharing.
    [[nodiscard]] std::optional<QString> temporaryFile() const;

signals:
    void changed();

private:
    void render();
    void setStatus(const QString &status);

    Services m_services;
    WrappedPeriod m_period;
    WrappedCardOptions m_options {true, true, false};
    std::optional<WrappedSummary> m_summary;
    QImage m_card;
    std::optional<QString> m_status;
    bool m_saving = false;
};
