#include "shelf/ui/shelf_view.h"

#include "components/buttons.h"
#include "components/file_drops.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "core/debug_log.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/convert_strip.h"
#include "shelf/ui/shelf_cell.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shown over the page while files are dragged over it; never takes the drop itself.
class DropOverlay final : public QWidget
{
public:
    explicit DropOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(r, 16, 16);
        p.fillPath(path, NotchTheme::withOpacity(NotchTheme::gold(), 0.1));
        QPen pen(NotchTheme::gold(), 1.5);
        pen.setDashPattern({6 / 1.5, 5 / 1.5});
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawPath(path);
        const QFont &font = NotchTheme::sectionTitle();
        const QFontMetricsF fm(font);
        const double total = 24 + 6 + fm.height();
        const double top = (height() - total) / 2;
        Icons::paint(p, QRectF((width() - 24) / 2.0, top, 24, 24), QStringLiteral("arrow.down.circle.fill"), 24,
            NotchTheme::gold());
        p.setFont(font);
        p.setPen(NotchTheme::gold());
        p.drawText(QRectF(0, top + 30, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("Drop to add to Shelf"));
    }
};

} // namespace

ShelfHeaderActions::ShelfHeaderActions(ShelfStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_clear(new ChipButton({QStringLiteral("Clear"), QString()}, false, [this] { m_store.clear(); }))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
    const auto follow = [this] { m_clear->setVisible(!m_store.items().isEmpty()); };
    connect(&m_store, &ShelfStore::itemsChanged, this, follow);
    follow();
}

ShelfView::ShelfView(ShelfStore &store, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_header(nullptr)
    , m_actions(new ShelfHeaderActions(store, this))
    , m_empty(new EmptyState(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Drag files onto the notch"),
          QStringLiteral("They wait here until you drag them out or copy them.")))
    , m_content(new QWidget)
    , m_scroll(new QScrollArea)
    , m_grid(new QWidget)
    , m_gridLayout(new QGridLayout(m_grid))
    , m_bottom(new QWidget)
    , m_bottomLayout(new QVBoxLayout(m_bottom))
    , m_watchNotice(new NameLine(NotchTheme::caption(), NotchTheme::secondaryLabel()))
    , m_overlay(new DropOverlay(this))
{
    setAcceptDrops(true);
    m_actions->hide();
    m_header = new PanelHeaderBinding(this, state, subtitle(static_cast<int>(store.items().size())), m_actions);

    m_gridLayout->setContentsMargins(0, 4, 0, 0);
    m_gridLayout->setHorizontalSpacing(10);
    m_gridLayout->setVerticalSpacing(10);
    for (int c = 0; c < kColumns; ++c) {
        m_gridLayout->setColumnStretch(c, 1);
        m_gridLayout->setColumnMinimumWidth(c, 10);
    }
    m_grid->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->setWidget(m_grid);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel shows through; no style sheet, which would also reach the cells' menus and tooltips.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false); // setWidget() turned it on

    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottomLayout->setSpacing(0);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_watchNotice);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_content, 1);
    m_overlay->hide();

    connect(&m_store, &ShelfStore::itemsChanged, this, [this] {
        rebuildGrid();
        rebuildBottom();
        m_header->setSubtitle(subtitle(static_cast<int>(m_store.items().size())));
    });
    connect(&m_store, &ShelfStore::convertingChanged, this, &ShelfView::rebuildBottom);
    connect(&m_store, &ShelfStore::convertMessageChanged, this, &ShelfView::rebuildBottom);
    connect(&m_store, &ShelfStore::dropTargetedChanged, this, &ShelfView::updateOverlay);
    const auto followNotice = [this] {
        m_watchNotice->setText(m_store.watchNotice());
        m_watchNotice->setVisible(!m_store.watchNotice().isEmpty());
    };
    connect(&m_store, &ShelfStore::watchNoticeChanged, this, followNotice);
    followNotice();
    rebuildGrid();
    rebuildBottom();
    updateOverlay();
}

ShelfView::~ShelfView() = default;

QString ShelfView::subtitle(int itemCount)
{
    if (itemCount == 0)
        return QStringLiteral("Drop files on the notch");
    return QStringLiteral("%1 item%2 \u00B7 drag out or copy").arg(itemCount).arg(itemCount == 1 ? "" : "s");
}

void ShelfView::rebuildGrid()
{
    const QList<ShelfItem> &items = m_store.items();
    m_empty->setVisible(items.isEmpty());
    m_content->setVisible(!items.isEmpty());
    qDeleteAll(m_cells);
    m_cells.clear();
    while (QLayoutItem *it = m_gridLayout->takeAt(0))
        delete it;
    for (int i = 0; i < items.size(); ++i) {
        auto *cell = new ShelfCell(m_store, items.at(i), m_grid);
        m_gridLayout->addWidget(cell, i / kColumns, i % kColumns, Qt::AlignTop);
        m_cells.append(cell);
    }
    // Rows keep their height; the space left stays below them.
    m_gridLayout->setRowStretch(static_cast<int>((items.size() + kColumns - 1) / kColumns), 1);
}

void ShelfView::rebuildBottom()
{
    if (m_strip) {
        delete m_strip;
        m_strip = nullptr;
    }
    if (m_message) {
        delete m_message;
        m_message = nullptr;
    }
    if (m_store.items().isEmpty()) {
        m_bottom->hide();
        return;
    }
    if (const auto &item = m_store.converting()) {
        m_strip = new ConvertStrip(m_store, *item, m_bottom);
        m_bottomLayout->addWidget(m_strip);
        m_strip->show();
    } else if (const auto &message = m_store.convertMessage()) {
        m_message = new NameLine(NotchTheme::caption(), NotchTheme::secondaryLabel(), m_bottom);
        m_message->setText(*message);
        m_bottomLayout->addWidget(m_message);
        m_message->show();
    }
    m_bottom->setVisible(m_strip || m_message);
}

void ShelfView::updateOverlay()
{
    m_overlay->setGeometry(rect());
    if (m_overlay->isHidden() == m_store.isDropTargeted())
        DebugLog::write(QStringLiteral("shelf: drop overlay %1").arg(m_store.isDropTargeted() ? u"shown" : u"hidden"));
    m_overlay->setVisible(m_store.isDropTargeted());
    m_overlay->raise();
}

void ShelfView::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(rect());
}

void ShelfView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls() || !FileDrops::acceptAsCopy(event))
        return;
    m_store.setDropTargeted(true);
}

void ShelfView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        FileDrops::acceptAsCopy(event);
}

void ShelfView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_store.setDropTargeted(false);
}

void ShelfView::dropEvent(QDropEvent *event)
{
    m_store.setDropTargeted(false);
    // Refused before the store sees it: a source that offers no copy keeps its files to itself.
    if (!event->mimeData()->hasUrls() || !FileDrops::acceptAsCopy(event) || !m_store.handleDrop(event->mimeData()))
        event->ignore();
}
