#include "dashboard/ui/cells.h"

#include "agents/ai_format.h"
#include "agents/ai_usage_model.h"
#include "components/baseline_row.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "dashboard/ui/cell_kit.h"
#include "media/media_controller.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "tools/dev_server.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace Dashboard {
namespace {

const QString kWindowSeparator = QStringLiteral(" \u00b7 ");

// The cover in a 44-point rounded square, or a note on a plain surface without one.
class Artwork final : public QWidget
{
public:
    explicit Artwork(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(44, 44);
    }
    void setImage(const QImage &image)
    {
        if (image.cacheKey() == m_imageKey)
            return;
        m_imageKey = image.cacheKey();
        // Scaled once here, not at every repaint of the cell.
        m_scaled = QPixmap();
        if (!image.isNull()) {
            const double dpr = devicePixelRatioF();
            const QSize side = (QSizeF(size()) * dpr).toSize();
            const QImage fill = image.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            m_scaled = QPixmap::fromImage(fill.copy(
                (fill.width() - side.width()) / 2, (fill.height() - side.height()) / 2, side.width(), side.height()));
            m_scaled.setDevicePixelRatio(dpr);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        if (m_scaled.isNull()) {
            p.fillRect(rect(), NotchTheme::surface());
            Icons::paint(p, QRectF(rect()), QStringLiteral("music.note"), 16, NotchTheme::secondaryLabel());
            return;
        }
        p.drawPixmap(rect(), m_scaled);
    }

private:
    qint64 m_imageKey = 0;
    QPixmap m_scaled;
};

} // namespace

// --- Music

MusicCell::MusicCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    c->addWidget(new SectionTitle(QStringLiteral("Music"), QStringLiteral("music.note"), nullptr, this));
    m_empty
        = new MiniEmpty(QStringLiteral("Nothing playing"), QStringLiteral("Play something in any media player"), this);
    c->addWidget(m_empty, 1);

    m_playing = new QWidget(this);
    auto *pc = cellColumn(m_playing, 0);
    auto *now = new QHBoxLayout;
    now->setSpacing(10);
    m_artwork = new Artwork(m_playing);
    now->addWidget(m_artwork);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = textLine(QString(), NotchTheme::rowTitle(), NotchTheme::label(), m_playing);
    m_artist = textLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), m_playing);
    // What the player names, of any length, each on its one line.
    LayoutMarks::allowElision(m_title);
    LayoutMarks::allowElision(m_artist);
    texts->addWidget(m_title);
    texts->addWidget(m_artist);
    now->addLayout(texts, 1);
    pc->addLayout(now);
    pc->addStretch(1);
    // The controller's own transport: it sends the command to the player, or in demo mode
    // flips and rewinds its sample track.
    MediaController *media = models.media;
    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addStretch(1);
    m_previous = circleButton(
        QStringLiteral("backward.fill"), 28, NotchTheme::label(), NotchTheme::surfaceStrong(),
        QStringLiteral("Previous"),
        [media] {
            if (media)
                media->skip(QStringLiteral("previous track"));
        },
        m_playing);
    m_play = circleButton(
        QStringLiteral("play.fill"), 34, Qt::black, NotchTheme::label(), QStringLiteral("Play"),
        [media] {
            if (media)
                media->playPause();
        },
        m_playing);
    m_next = circleButton(
        QStringLiteral("forward.fill"), 28, NotchTheme::label(), NotchTheme::surfaceStrong(), QStringLiteral("Next"),
        [media] {
            if (media)
                media->skip(QStringLiteral("next track"));
        },
        m_playing);
    addRoundButtons(controls, {m_previous, m_play, m_next});
    controls->addStretch(1);
    pc->addLayout(controls);
    c->addWidget(m_playing, 1);

    if (media) {
        connect(media, &MediaController::trackChanged, this, &MusicCell::refresh);
        connect(media, &MediaController::artworkChanged, this, &MusicCell::refresh);
    }
    refresh();
}

void MusicCell::refresh()
{
    const std::optional<NowPlayingTrack> track = m_models.media ? m_models.media->track() : std::nullopt;
    if (!track) {
        showOnly(m_empty, {m_playing});
        return;
    }
    m_title->setText(track->title);
    m_artist->setText(track->artist);
    static_cast<Artwork *>(m_artwork)->setImage(m_models.media->artwork());
    m_play->setSystemName(track->isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(track->isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    showOnly(m_playing, {m_empty});
}

// --- AI usage

AIUsageCell::AIUsageCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 8);
    c->addWidget(new SectionTitle(QStringLiteral("AI Usage"), QStringLiteral("sparkles"), nullptr, this));
    auto *line = new BaselineRow(6);
    m_tokens = figureLine(figureFont(26), this, 0.55);
    line->addText(m_tokens);
    m_today = new TextLine(QStringLiteral("today"), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    line->addText(m_today);
    line->addStretch(1);
    m_cost = figureLine(NotchTheme::rowTitle(), this, 0.75, Digits::proportional);
    line->addText(m_cost);
    c->addLayout(line);
    // The figures draw smaller before "today" goes, and it goes whole.
    new GiveWay(this, line, {m_today});
    c->addStretch(1);
    m_bar = new ThinBar(0, NotchTheme::purple(), 5, this);
    c->addWidget(m_bar);
    m_window = textLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    // One line; the share of the window is the cell's key figure: in a narrow cell when it resets
    // gives way whole, and then the share's words are cut at their tail.
    m_window->setPieces(kWindowSeparator, Qt::ElideRight);
    LayoutMarks::allowElision(m_window);
    c->addWidget(m_window);
    if (models.ai)
        connect(models.ai, &AIUsageModel::changed, this, &AIUsageCell::refresh);
    refresh();
}

void AIUsageCell::refresh()
{
    const AIUsageModel *model = m_models.ai;
    const AITotals today = model ? model->today() : AITotals();
    m_tokens->setText(AIFormat::tokens(today.tokens()));
    m_cost->setText(AIFormat::cost(today.cost));
    const std::optional<AIBlockUsage> block = model ? model->block() : std::nullopt;
    m_bar->setVisible(block.has_value());
    if (!block) {
        m_window->setText(QStringLiteral("No active 5-hour window"));
        return;
    }
    const DashTexts::WindowFigures w = DashTexts::window(block->tokens, block->budget);
    m_bar->setProgress(w.progress);
    m_bar->setColor(w.warning ? NotchTheme::orange() : NotchTheme::purple());
    m_window->setText(QString::number(w.percent) + QStringLiteral("% of window") + kWindowSeparator
        + QStringLiteral("resets ")
        + AIFormat::remaining(DashTexts::windowTimeLeft(block->start, m_models.clock.now())));
}

// --- System

Meter::Meter(QWidget *parent)
    : QWidget(parent)
{
    auto *c = cellColumn(this, 4);
    auto *line = new QHBoxLayout;
    m_label = textLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    m_percent = figureLine(NotchTheme::caption(), this);
    line->addWidget(m_label, 1);
    line->addWidget(m_percent);
    c->addLayout(line);
    m_bar = new ThinBar(0, NotchTheme::positive(), 4, this);
    c->addWidget(m_bar);
}

void Meter::set(const QString &label, double value, const QColor &color)
{
    m_label->setText(label);
    m_percent->setText(QString::number(DashTexts::meterPercent(value)) + QLatin1Char('%'));
    m_bar->setProgress(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0);
    m_bar->setColor(color);
}

SystemStatsCell::SystemStatsCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 9);
    c->addWidget(new SectionTitle(QStringLiteral("System"), QStringLiteral("chart.bar.fill"), nullptr, this));
    m_cpu = new Meter(this);
    m_memory = new Meter(this);
    m_third = new Meter(this);
    c->addWidget(m_cpu);
    c->addWidget(m_memory);
    c->addWidget(m_third);
    c->addStretch(1);
    if (SystemStatsMonitor *stats = models.stats) {
        connect(stats, &SystemStatsMonitor::changed, this, &SystemStatsCell::refresh);
        new OnScreenViewer(this, [this, stats](bool on) {
            stats->setActive(on);
            if (on)
                refresh();
        });
    }
    refresh();
}

void SystemStatsCell::refresh()
{
    const SystemStatsMonitor *s = m_models.stats;
    m_cpu->set(QStringLiteral("CPU"), s ? s->cpu() : 0, NotchTheme::positive());
    m_memory->set(
        QStringLiteral("Memory"), s ? DashTexts::fraction(s->memoryUsed(), s->memoryTotal()) : 0, NotchTheme::blue());
    if (s && s->batteryPercent()) {
        const int b = *s->batteryPercent();
        const bool charging = s->isCharging();
        m_third->set(charging ? QStringLiteral("Battery, charging") : QStringLiteral("Battery"), b / 100.0,
            b < 21 && !charging ? NotchTheme::negative() : NotchTheme::gold());
        m_third->show();
    } else if (s && s->diskTotal() != 0) {
        m_third->set(
            QStringLiteral("Disk free"), DashTexts::fraction(s->diskFree(), s->diskTotal()), NotchTheme::teal());
        m_third->show();
    } else {
        m_third->hide();
    }
}

// --- Dev servers

DevServersCell::DevServersCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 8);
    m_count = countLine(this);
    c->addWidget(new SectionTitle(QStringLiteral("Dev Servers"), QStringLiteral("server.rack"), m_count, this));
    m_empty = new MiniEmpty(
        QStringLiteral("Nothing running"), QStringLiteral("Start a dev server and it shows up here"), this);
    m_rows = new RowList(7, this);
    addList(c, m_empty, m_rows);
    if (DevServerMonitor *monitor = models.devServers) {
        connect(monitor, &DevServerMonitor::serversChanged, this, &DevServersCell::refresh);
        new OnScreenViewer(this, [monitor](bool on) { monitor->setActive(on); });
    }
    refresh();
}

void DevServersCell::refresh()
{
    const QList<DevServer> servers = m_models.devServers ? m_models.devServers->servers() : QList<DevServer>();
    m_count->setText(QString::number(servers.size()));
    m_count->setVisible(!servers.isEmpty());
    m_rows->clear();
    const QString home = m_models.devServers ? m_models.devServers->home() : QString();
    DesktopOpener *opener = &m_models.opener;
    for (const DevServer &server : servers.mid(0, 3)) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *port
            = new TextLine(QLatin1Char(':') + QString::number(server.port), figureFont(13), NotchTheme::label(), line);
        // Ports line up in a column; a longer one in a wider font still shows whole.
        port->setMinimumWidth(52);
        port->setWhole(true);
        port->setMonospacedDigits(true);
        row->addWidget(port);
        // A project's folder name, of any length, on its one line.
        TextLine *project = textLine(server.project(home), NotchTheme::caption(), NotchTheme::secondaryLabel(), line);
        LayoutMarks::allowElision(project);
        row->addWidget(project, 1);
        if (DevServerRules::hasWebPage(server.kind)) {
            const QUrl url = server.url();
            row->addWidget(circleButton(
                QStringLiteral("arrow.up.right"), 22, NotchTheme::label(), NotchTheme::surfaceStrong(),
                QStringLiteral("Open ") + url.toString(), [opener, url] { opener->openUrl(url); }, line));
        }
        m_rows->add(line);
    }
    showList(m_empty, m_rows);
}

} // namespace Dashboard
