#include "settings/ui/dashboard_page.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/popup_look.h"
#include "core/app_settings.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int kColumns = 4;
constexpr double kPadding = 8;
constexpr double kSpacing = 4;
constexpr double kCellHeight = 44;
constexpr int kTileRole = Qt::UserRole + 1;

// A row's button rebuilds the list that holds it: act once its click has returned.
void later(QObject *context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}
} // namespace

DashboardPreview::DashboardPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardPreview::setTiles(const QList<DashTile> &tiles)
{
    m_tiles = tiles;
    update();
}

QSize DashboardPreview::sizeHint() const
{
    return {400, int(2 * kPadding + 2 * kCellHeight + kSpacing)};
}

QRectF DashboardPreview::cellRect(int index) const
{
    const double cellWidth = (width() - 2 * kPadding - (kColumns - 1) * kSpacing) / kColumns;
    const int row = index / kColumns;
    const int column = index % kColumns;
    return {
        kPadding + column * (cellWidth + kSpacing), kPadding + row * (kCellHeight + kSpacing), cellWidth, kCellHeight};
}

void DashboardPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.85 * 255)));
    p.drawRoundedRect(rect(), 10, 10);
    QFont symbolFont = font();
    QFont titleFont = font();
    titleFont.setPixelSize(10);
    for (int i = 0; i < std::min<qsizetype>(m_tiles.size(), 2 * kColumns); ++i) {
        const QRectF cell = cellRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(0.07 * 255)));
        p.drawRoundedRect(cell, 7, 7);
        const DashTile tile = m_tiles.at(i);
        const double symbolSide = 12;
        const QFontMetricsF fm(titleFont);
        const double block = symbolSide + 3 + fm.height();
        const double top = cell.top() + (cell.height() - block) / 2;
        Icons::paint(
            p, QRectF(cell.left(), top, cell.width(), symbolSide), DashTiles::icon(tile), symbolSide, Qt::white);
        p.setFont(titleFont);
        p.setPen(Qt::white);
        const QRectF textRect(cell.left() + 3, top + symbolSide + 3, cell.width() - 6, fm.height());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
            LayoutMarks::elided(p.device(), DashTiles::title(tile), fm, Qt::ElideRight, textRect.width()));
    }
    Q_UNUSED(symbolFont);
}

DashboardSettingsView::DashboardSettingsView(AppSettings &settings, QWidget *parent)
    : FormPage(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("dashboardPage"));
    FormSection *previewSection = addSection();
    m_preview = new DashboardPreview;
    m_preview->setFixedHeight(m_preview->sizeHint().height());
    previewSection->addRow(m_preview);
    previewSection->addCaption(QStringLiteral("Eight tiles in two rows of four. Move a tile up or down to change its "
                                              "place, or swap it for one you're not using."));

    FormSection *layout = addSection(QStringLiteral("Tiles, in order"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("tileList"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box shows through. No style sheet: one would override the rows' secondary text colour.
    m_list->viewport()->setAutoFillBackground(false);
    // Rows follow the list's width: the page may be laid out before its scroll bar takes its
    // room (built while another page showed), and a list only lays its rows out again when its
    // height changes.
    m_list->viewport()->installEventFilter(this);
    // The list changes its items during the drop: read the new order once it has finished.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
        [this] { QTimer::singleShot(0, this, &DashboardSettingsView::takeDroppedOrder); });
    layout->addRow(m_list);

    FormSection *reset = addSection();
    m_reset = new QPushButton(QStringLiteral("Reset to the default layout"));
    m_reset->setObjectName(QStringLiteral("resetLayout"));
    connect(m_reset, &QPushButton::clicked, this, [this] { write(DashTiles::defaultLayout()); });
    auto *resetRow = new QWidget;
    auto *h = new QHBoxLayout(resetRow);
    h->setContentsMargins(0, 0, 0, 0);
    m_reset->setParent(resetRow);
    h->addWidget(m_reset);
    h->addStretch(1);
    reset->addRow(resetRow);

    SettingBinding::watch(this, settings, QStringLiteral("dashboardTiles"), [this](const QVariant &) { refresh(); });
}

bool DashboardSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // The page also filters its own content (a scroll area does), before the list exists.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_list->doItemsLayout();
    return FormPage::eventFilter(watched, event);
}

QList<DashTile> DashboardSettingsView::unused() const
{
    const QList<DashTile> tiles = m_settings.dashboardTiles();
    QList<DashTile> out;
    for (DashTile tile : DashTiles::all())
        if (!tiles.contains(tile))
            out << tile;
    return out;
}

void DashboardSettingsView::write(const QList<DashTile> &tiles)
{
    m_settings.setValue(QStringLiteral("dashboardTiles"), QVariant::fromValue(tiles));
}

void DashboardSettingsView::move(int index, int offset)
{
    QList<DashTile> tiles = m_settings.dashboardTiles();
    const int target = index + offset;
    if (index < 0 || index >= tiles.size() || target < 0 || target >= tiles.size())
        return;
    tiles.swapItemsAt(index, target);
    write(tiles);
}

void DashboardSettingsView::replace(int index, DashTile tile)
{
    QList<DashTile> tiles = m_settings.dashboardTiles();
    if (index < 0 || index >= tiles.size())
        return;
    tiles[index] = tile;
    write(tiles);
}

void DashboardSettingsView::moveRow(int from, int destination)
{
    QList<DashTile> tiles = m_settings.dashboardTiles();
    if (from < 0 || from >= tiles.size() || destination < 0 || destination > tiles.size())
        return;
    const DashTile tile = tiles.takeAt(from);
    tiles.insert(destination > from ? destination - 1 : destination, tile);
    write(tiles);
}

void DashboardSettingsView::takeDroppedOrder()
{
    QList<DashTile> tiles;
    for (int i = 0; i < m_list->count(); ++i)
        tiles << DashTile(m_list->item(i)->data(kTileRole).toInt());
    if (tiles != m_settings.dashboardTiles())
        write(tiles);
    else
        refresh();
}

void DashboardSettingsView::refresh()
{
    const QList<DashTile> tiles = m_settings.dashboardTiles();
    m_preview->setTiles(tiles);
    m_reset->setEnabled(tiles != DashTiles::defaultLayout());
    const QList<DashTile> spare = unused();

    m_list->clear();
    for (int i = 0; i < tiles.size(); ++i) {
        const DashTile tile = tiles.at(i);
        auto *row = new QWidget;
        row->setObjectName(DashTiles::rawValue(tile));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 3, 4, 3);
        h->setSpacing(10);
        auto *number = FormKit::caption(QString::number(i + 1), row);
        number->setFixedWidth(14);
        number->setWordWrap(false);
        h->addWidget(number);
        QWidget *texts
            = FormKit::titleBlurb(DashTiles::icon(tile), DashTiles::title(tile), DashTiles::blurb(tile), row);
        // One line each, so every row has the same height.
        if (auto *blurb = texts->findChild<QLabel *>(QStringLiteral("blurb")))
            blurb->setWordWrap(false);
        h->addWidget(texts, 1);

        auto *swap = new PullDownButton(QStringLiteral("Swap"), row);
        swap->setObjectName(QStringLiteral("swap"));
        auto *menu = new QMenu(swap);
        for (DashTile other : spare) {
            QAction *a = menu->addAction(
                QIcon(Icons::pixmap(DashTiles::icon(other), 14, PopupLook::palette().color(QPalette::WindowText), 2.0)),
                DashTiles::title(other));
            connect(a, &QAction::triggered, this,
                [this, i, other] { later(this, [this, i, other] { replace(i, other); }); });
        }
        swap->setMenu(menu);
        swap->setEnabled(!spare.isEmpty());
        h->addWidget(swap);

        QToolButton *up = FormKit::symbolButton(QStringLiteral("chevron.up"), QStringLiteral("Move earlier"), row);
        up->setObjectName(QStringLiteral("moveEarlier"));
        up->setEnabled(i > 0);
        connect(up, &QToolButton::clicked, this, [this, i] { later(this, [this, i] { move(i, -1); }); });
        h->addWidget(up);
        QToolButton *down = FormKit::symbolButton(QStringLiteral("chevron.down"), QStringLiteral("Move later"), row);
        down->setObjectName(QStringLiteral("moveLater"));
        down->setEnabled(i < tiles.size() - 1);
        connect(down, &QToolButton::clicked, this, [this, i] { later(this, [this, i] { move(i, 1); }); });
        h->addWidget(down);

        auto *item = new QListWidgetItem(m_list);
        item->setData(kTileRole, int(tile));
        // Only the height: a row is as wide as the list, not as its texts.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        m_list->setItemWidget(item, row);
    }
    int height = 0;
    for (int i = 0; i < m_list->count(); ++i)
        height += m_list->sizeHintForRow(i);
    m_list->setFixedHeight(height + 2 * m_list->frameWidth() + 4);
}
