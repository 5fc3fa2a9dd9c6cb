#include "insights/wrapped_model.h"

#include "core/debug_log.h"
#include "core/locale_dates.h"
#include "insights/card_canvas.h"
#include "insights/wrapped_sources.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/paths/app_paths.h"

#include <QFileInfo>
#include <QGuiApplication>

WrappedModel::WrappedModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_period(WrappedPeriods::defaultPeriod(m_services.clock.now()))
{ }

void WrappedModel::setPeriod(WrappedPeriod period)
{
    m_period = period;
    refresh();
}

void WrappedModel::setOptions(const WrappedCardOptions &options)
{
    m_options = options;
    render();
    emit changed();
}

void WrappedModel::refresh()
{
    m_summary = WrappedSummary::make(m_period, m_services.clock.now(), m_services.sources());
    render();
    emit changed();
}

void WrappedModel::render()
{
    m_card = m_summary ? WrappedCard::make(*m_summary, m_options) : QImage();
}

void WrappedModel::aiScanFinished()
{
    // Nothing is computed for a window that was never opened.
    if (m_summary)
        refresh();
}

void WrappedModel::setStatus(const QString &status)
{
    m_status = status;
    emit changed();
}

void WrappedModel::save()
{
    if (m_saving)
        return; // one card at a time
    if (!m_summary || m_card.isNull()) {
        setStatus(QStringLiteral("Couldn't save the card."));
        return;
    }
    m_saving = true;
    CardFiles::writeInBackground(
        this,
        [card = m_card, summary = *m_summary, save = m_services.saveCard] {
            return WrappedCard::saveToDownloads(card, summary, save);
        },
        [this](const std::optional<QString> &saved) {
            m_saving = false;
            if (!saved) {
                setStatus(QStringLiteral("Couldn't save the card."));
                return;
            }
            setStatus(QStringLiteral("Saved to Downloads as ") + QFileInfo(*saved).fileName());
            m_services.opener.revealFiles({*saved});
        });
}

void WrappedModel::copy()
{
    if (m_card.isNull())
        return;
    m_services.clipboard.setImage(m_card);
    setStatus(QStringLiteral("Copied. Paste it anywhere."));
}

QString WrappedModel::emptyNote()
{
    return QStringLiteral("Nothing to show for this period yet. Run a few Pomodoros and it fills up.");
}

QString WrappedModel::partialNote(const WrappedSummary &s)
{
    if (!s.partialSince)
        return {};
    const QString date = LocaleDates::format(s.partialSince->date(), "dMMMM");
    // History that began after the period ended covers none of it.
    if (s.trackingBeganAfter())
        return QStringLiteral("Velmora started keeping focus and meeting history on ") + date
            + QStringLiteral(", after this period.");
    return QStringLiteral("Velmora started keeping focus and meeting history on ") + date
        + QStringLiteral(", so this covers part of the period.");
}

QString WrappedModel::shareText() const
{
    if (!m_summary || m_card.isNull())
        return {};
    return m_summary->title() + QStringLiteral(" with Velmora: ") + m_summary->highlight() + QStringLiteral(". ")
        + CardCanvas::kDomain;
}

std::optional<QString> WrappedModel::temporaryFile() const
{
    if (!m_summary || m_card.isNull())
        return std::nullopt;
    return WrappedCard::temporaryFile(m_card, *m_summary);
}
