#include "dashboard/ui/cells.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "dashboard/ui/cell_kit.h"
#include "insights/screen_time.h"
#include "shelf/shelf_item.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/file_icon.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Dashboard {
namespace {

constexpr double kNameSize = 9;
constexpr double kGoneOpacity = 0.4;

QFont nameFont()
{
    return NotchTheme::font(kNameSize);
}

// An application's icon from its desktop entry, 18 points square.
class AppIcon final : public QWidget
{
public:
    explicit AppIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }
    void setIconName(const QString &name)
    {
        if (name == m_name)
            return;
        m_name = name;
        m_icon = Icons::appIcon(name);
        update();
    }
    [[nodiscard]] bool hasIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_icon.paint(&p, rect());
    }

private:
    QString m_name;
    QIcon m_icon;
};

} // namespace

// --- Shelf

ShelfFileTile::ShelfFileTile(const ShelfItem &item, QWidget *parent)
    : QWidget(parent)
    , m_name(item.name)
    , m_path(item.resolvedPath())
    , m_iconName(FileIcon::iconNameFor(m_path.value_or(QString())))
{
    setFixedSize(kWidth, fullHeight());
    setToolTip(m_name);
    // A long name is cut in the middle, keeping its end.
    LayoutMarks::allowElision(this);
}

int ShelfFileTile::fullHeight()
{
    return kIconSide + 4 + QFontMetrics(nameFont()).height();
}

void ShelfFileTile::setNameWidth(int width)
{
    width = std::clamp(width, 0, kWidth);
    if (width == m_nameWidth)
        return;
    m_nameWidth = width;
    update();
}

QString ShelfFileTile::shownName() const
{
    return elideKeepingEnd(m_name, QFontMetricsF(nameFont()), m_nameWidth);
}

QMimeData *ShelfFileTile::dragData() const
{
    // A file that is gone can still be dragged, but carries nothing.
    auto *mime = new QMimeData;
    if (m_path)
        mime->setUrls({QUrl::fromLocalFile(*m_path)});
    return mime;
}

void ShelfFileTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(isAvailable() ? 1.0 : kGoneOpacity);
    const double dpr = devicePixelRatioF();
    const QPixmap icon = FileIcon::pixmap(m_iconName, kIconSide, dpr);
    p.drawPixmap(QRect((kWidth - kIconSide) / 2, 0, kIconSide, kIconSide), icon);
    p.setFont(nameFont());
    p.setPen(NotchTheme::secondaryLabel());
    const QString name = shownName();
    if (name != m_name)
        LayoutMarks::noteElided(this);
    p.drawText(QRect(0, kIconSide + 4, kWidth, height() - kIconSide - 4), Qt::AlignHCenter | Qt::AlignTop, name);
}

void ShelfFileTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_pressed = true;
    }
    QWidget::mousePressEvent(event);
}

void ShelfFileTile::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData());
    drag->setPixmap(FileIcon::pixmap(m_iconName, kIconSide, devicePixelRatioF()));
    drag->setHotSpot(QPoint(kIconSide / 2, kIconSide / 2));
    drag->exec(Qt::CopyAction);
}

ShelfCell::ShelfCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    m_count = countLine(this);
    c->addWidget(new SectionTitle(QStringLiteral("Shelf"), QStringLiteral("tray.full"), m_count, this));
    m_empty = new MiniEmpty(QStringLiteral("Shelf is empty"), QStringLiteral("Drop files on the notch"), this);
    c->addWidget(m_empty, 1);
    // The newest four at every width: in a narrow cell they close up, then run on into the
    // padding, where the cell's edge clips the last (placeTiles()).
    letRunToEdge(this);
    m_tileRow = new QWidget(this);
    m_tileRow->installEventFilter(this);
    m_tileRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_tileRow->setFixedHeight(ShelfFileTile::fullHeight());
    addRunningToEdge(c, m_tileRow);
    m_files = new QWidget(this);
    auto *fc = cellColumn(m_files, 0);
    fc->addStretch(1);
    fc->addWidget(textLine(
        QStringLiteral("Drag a file out to use it"), NotchTheme::caption(), NotchTheme::tertiaryLabel(), m_files));
    c->addWidget(m_files, 1);
    if (models.shelf)
        connect(models.shelf, &ShelfStore::itemsChanged, this, &ShelfCell::refresh);
    refresh();
}

QList<ShelfFileTile *> ShelfCell::tiles() const
{
    return m_shown;
}

int ShelfCell::contentWidth() const
{
    return width() - layout()->contentsMargins().right();
}

bool ShelfCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tileRow && event->type() == QEvent::Resize)
        placeTiles();
    return QWidget::eventFilter(watched, event);
}

void ShelfCell::placeTiles()
{
    // The gap narrows to keep the tiles in the content area; touching and still too wide, they
    // run on past it and the cell's edge cuts the last.
    const double gap = fittedSpacing(contentWidth(), int(m_shown.size()), ShelfFileTile::kWidth, kTileSpacing);
    // Names of tiles close together keep a few points apart, so two never read as one.
    const int nameWidth = ShelfFileTile::kWidth - std::max(0, int(std::ceil(kNameGap - gap)));
    int i = 0;
    for (ShelfFileTile *tile : std::as_const(m_shown)) {
        tile->move(int(std::lround(i++ * (ShelfFileTile::kWidth + gap))), 0);
        tile->setNameWidth(nameWidth);
    }
}

void ShelfCell::refresh()
{
    const QList<ShelfItem> items = m_models.shelf ? m_models.shelf->items() : QList<ShelfItem>();
    m_count->setText(QString::number(items.size()));
    m_count->setVisible(!items.isEmpty());
    // Availability and icons are worked out when the shelf changes, not on every paint.
    for (ShelfFileTile *tile : std::as_const(m_shown)) {
        tile->hide();
        tile->setParent(nullptr); // goes later: a drag may still be running from it
        tile->deleteLater();
    }
    m_shown.clear();
    for (const ShelfItem &item : items.mid(0, kTiles)) {
        auto *tile = new ShelfFileTile(item, m_tileRow);
        // The last may run past the row's edge, clipped there.
        LayoutMarks::allowOverlap(tile);
        tile->show();
        m_shown.append(tile);
    }
    placeTiles();
    m_tileRow->setVisible(!items.isEmpty());
    showOnly(items.isEmpty() ? m_empty : m_files, {m_empty, m_files});
}

// --- Screen time

ScreenTimeCell::ScreenTimeCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 8);
    c->addWidget(new SectionTitle(QStringLiteral("Screen Time"), QStringLiteral("hourglass"), nullptr, this));
    m_total = figureLine(figureFont(26), this);
    c->addWidget(m_total);
    c->addStretch(1);
    m_top = new QWidget(this);
    auto *tc = cellColumn(m_top, 8);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_topIcon = new AppIcon(m_top);
    m_topName = textLine(QString(), NotchTheme::rowTitle(), NotchTheme::label(), m_top);
    // An application's name, of any length, on its one line.
    LayoutMarks::allowElision(m_topName);
    m_topTime = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), m_top);
    m_topTime->setWhole(true);
    line->addWidget(m_topIcon);
    line->addWidget(m_topName, 1);
    line->addWidget(m_topTime);
    tc->addLayout(line);
    tc->addWidget(
        textLine(QStringLiteral("Most used today"), NotchTheme::caption(), NotchTheme::tertiaryLabel(), m_top));
    c->addWidget(m_top);
    m_nothing = textLine(
        QStringLiteral("Nothing tracked yet today"), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    c->addWidget(m_nothing);
    if (models.screenTime)
        connect(models.screenTime, &ScreenTime::changed, this, &ScreenTimeCell::refresh);
    refresh();
}

void ScreenTimeCell::refresh()
{
    const ScreenTime *tracker = m_models.screenTime;
    m_total->setText(DashTexts::hoursMinutes(tracker ? tracker->totalSeconds() : 0));
    const QList<AppUsage> today = tracker ? tracker->today() : QList<AppUsage>();
    if (today.isEmpty()) {
        showOnly(m_nothing, {m_top});
        return;
    }
    // The first of equal maxima.
    const auto top = std::max_element(
        today.cbegin(), today.cend(), [](const AppUsage &a, const AppUsage &b) { return a.seconds < b.seconds; });
    auto *icon = static_cast<AppIcon *>(m_topIcon);
    icon->setIconName(tracker->iconName(*top));
    icon->setVisible(icon->hasIcon());
    m_topName->setText(top->name);
    m_topTime->setText(DashTexts::hoursMinutes(top->seconds));
    showOnly(m_top, {m_nothing});
}

} // namespace Dashboard
