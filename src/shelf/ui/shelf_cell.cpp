#include "shelf/ui/shelf_cell.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/plain_text.h"
#include "shelf/image_converter.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/file_icon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolTip>

namespace {
constexpr int kButtonSide = 16;
constexpr int kButtonInset = 4;
constexpr double kMissingOpacity = 0.55;
constexpr int kNameBoxHeight = 28;
constexpr int kPadTop = 10;
constexpr int kPadSide = 4;
constexpr int kIconNameGap = 6;

// A name breaks after a dot, dash or underscore, or at a space, when one falls in the back half
// of the line; only then anywhere ("com.halvardon." over "Velmora.desktop", not "…Velm" over
// "ora.desktop"). A line never breaks inside a grapheme.
bool breaksAfter(QChar c)
{
    return c == u'.' || c == u'-' || c == u'_' || c == u' ';
}

QStringList wrapped(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        // Leading spaces of a line after a break at a space are dropped.
        while (start < text.size() && text.at(start) == u' ')
            ++start;
        if (start >= text.size())
            break;
        const QString rest = text.mid(start);
        if (metrics.horizontalAdvance(rest) <= width) {
            lines.append(rest.trimmed());
            break;
        }
        // The longest run of whole graphemes that fits, at least one.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
        qsizetype fits = graphemes.toNextBoundary();
        for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
            if (metrics.horizontalAdvance(rest.left(next)) > width)
                break;
            fits = next;
        }
        qsizetype cut = fits;
        for (qsizetype i = fits; i > 0; --i) {
            if (!breaksAfter(rest.at(i - 1)))
                continue;
            if (metrics.horizontalAdvance(rest.left(i)) >= width / 2)
                cut = i;
            break;
        }
        lines.append(rest.left(cut).trimmed());
        start += cut;
    }
    return lines;
}

int lineCount(const QString &text, const QFont &font, double width)
{
    return static_cast<int>(wrapped(text, font, width).size());
}
} // namespace

// ---- hover buttons ----

TileButton::TileButton(QString symbol, QColor fill, std::function<double()> appear, QWidget *parent)
    : InteractiveWidget(parent)
    , m_symbol(std::move(symbol))
    , m_fill(std::move(fill))
    , m_appear(std::move(appear))
    , m_press(this)
{
    setFixedSize(kButtonSide, kButtonSide);
}

void TileButton::onStateChanged(State)
{
    m_press.setPressed(isDown());
    update();
}

void TileButton::paintEvent(QPaintEvent *)
{
    const double appear = m_appear ? m_appear() : 1.0;
    if (appear <= 0.01)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Enters and leaves by scaling from 80% combined with a fade.
    const double scale = 0.8 + 0.2 * appear;
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    p.setOpacity(appear);
    m_press.apply(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(r);
    Icons::paint(p, r, m_symbol, 8, Qt::black);
}

// ---- tile ----

ShelfCell::ShelfCell(ShelfStore &store, ShelfItem item, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_item(std::move(item))
    , m_hover(NotchTheme::snappy, 0,
          [this] {
              update();
              m_convert->update();
              m_remove->update();
              if (m_hover.value() <= 0.01 && !m_hovering) {
                  m_convert->hide();
                  m_remove->hide();
              }
          })
    , m_convert(new TileButton(
          QStringLiteral("wand.and.stars"), NotchTheme::gold(), [this] { return m_hover.value(); }, this))
    , m_remove(new TileButton(
          QStringLiteral("xmark"), NotchTheme::withOpacity(Qt::white, 0.9), [this] { return m_hover.value(); }, this))
    , m_spinner(new QTimer(this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A long name is cut in the middle, keeping its start and its extension.
    LayoutMarks::allowElision(this);
    setMinimumHeight(kHeight);
    setMaximumHeight(kHeight);
    m_convert->setToolTip(QStringLiteral("Convert, resize or compress"));
    m_convert->setAction([this] {
        if (m_store.converting() == m_item)
            m_store.setConverting(std::nullopt);
        else
            m_store.setConverting(m_item);
    });
    m_remove->setAction([this] { m_store.remove(m_item); });
    m_convert->hide();
    m_remove->hide();
    m_spinner->setInterval(33);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinAngle = std::fmod(m_spinAngle + 12.0, 360.0);
        update();
    });
    const auto followBusy = [this] {
        const bool busy = m_store.busy().contains(m_item.id);
        if (busy && !m_spinner->isActive())
            m_spinner->start();
        else if (!busy)
            m_spinner->stop();
        update();
    };
    connect(&m_store, &ShelfStore::busyChanged, this, followBusy);
    followBusy();
}

ShelfCell::~ShelfCell() = default;

std::optional<QString> ShelfCell::location() const
{
    return m_item.resolvedPath();
}

QSize ShelfCell::sizeHint() const
{
    return {80, kHeight};
}

const QFont &ShelfCell::nameFont()
{
    static const QFont font = NotchTheme::font(11);
    return font;
}

QStringList ShelfCell::nameLines(const QString &name, const QFont &font, double width)
{
    if (width <= 0)
        return {};
    if (lineCount(name, font, width) <= 2)
        return wrapped(name, font, width);
    // Keep as much of the start and end as fits in two lines around one ellipsis.
    const QString ellipsis = QString(QChar(0x2026));
    int low = 0;
    int high = static_cast<int>(name.size());
    QString best = ellipsis;
    while (low <= high) {
        const int keep = (low + high) / 2;
        const int head = (keep + 1) / 2;
        const int tail = keep / 2;
        const QString candidate = name.left(head) + ellipsis + name.right(tail);
        if (lineCount(candidate, font, width) <= 2) {
            best = candidate;
            low = keep + 1;
        } else {
            high = keep - 1;
        }
    }
    return wrapped(best, font, width);
}

QStringList ShelfCell::nameLines() const
{
    return nameLines(m_item.name, nameFont(), width() - 2 * kPadSide);
}

QString ShelfCell::toolTipText() const
{
    if (const std::optional<QString> path = location())
        return *path;
    return m_item.name + QStringLiteral(" (file not found)");
}

void ShelfCell::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    updateButtons();
    m_hover.setTarget(hovering ? 1.0 : 0.0);
    update();
}

void ShelfCell::updateButtons()
{
    const std::optional<QString> path = location();
    m_convert->setVisible(m_hovering && path && m_store.isImage(*path));
    m_remove->setVisible(m_hovering);
    placeButtons();
}

void ShelfCell::placeButtons()
{
    m_convert->move(kButtonInset, kButtonInset);
    m_remove->move(width() - kButtonInset - kButtonSide, kButtonInset);
    m_convert->raise();
    m_remove->raise();
}

void ShelfCell::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

void ShelfCell::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void ShelfCell::leaveEvent(QEvent *)
{
    setHovering(false);
}

bool ShelfCell::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        QToolTip::showText(help->globalPos(), PlainText::toolTip(toolTipText()), this);
        return true;
    }
    return QWidget::event(e);
}

void ShelfCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect());
    // Hover highlight, never dimmed.
    if (m_hover.value() > 0.001) {
        QPainterPath bg;
        bg.addRoundedRect(r, 12, 12);
        p.fillPath(bg, NotchTheme::withOpacity(Qt::white, 0.08 * m_hover.value()));
    }
    const std::optional<QString> path = location();
    const bool missing = !path;
    p.save();
    p.setOpacity(missing ? kMissingOpacity : 1.0);
    const double dpr = devicePixelRatioF();
    const QString iconName = FileIcon::iconNameFor(path.value_or(QString()));
    const QRectF iconRect((r.width() - kIconSide) / 2.0, kPadTop, kIconSide, kIconSide);
    const int shadowRadius = 6;
    const QPixmap shadow = FileIcon::shadow(iconName, kIconSide, dpr, shadowRadius);
    p.drawPixmap(QPointF(iconRect.left() - shadowRadius, iconRect.top() - shadowRadius + 3), shadow);
    p.drawPixmap(iconRect, FileIcon::pixmap(iconName, kIconSide, dpr), QRectF());
    // The name, in a two-line box with its text at the top.
    p.setFont(nameFont());
    p.setPen(missing ? NotchTheme::tertiaryLabel() : NotchTheme::label());
    const QFontMetricsF fm(nameFont());
    const double nameTop = kPadTop + kIconSide + kIconNameGap;
    const QStringList lines = nameLines();
    if (lineCount(m_item.name, nameFont(), r.width() - 2 * kPadSide) > 2)
        LayoutMarks::noteElided(this);
    for (int i = 0; i < lines.size() && i < 2; ++i) {
        const QRectF lineRect(kPadSide, nameTop + i * fm.lineSpacing(), r.width() - 2 * kPadSide, fm.lineSpacing());
        p.drawText(lineRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, lines.at(i));
    }
    p.restore();
    if (missing) {
        // The badge overhangs the icon's bottom-right corner by 3 points.
        const QRectF badge(iconRect.right() + 3 - 12, iconRect.bottom() + 3 - 12, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(badge.adjusted(1.5, 1.5, -1.5, -1.5));
        Icons::paint(p, badge, QStringLiteral("exclamationmark.circle.fill"), 12, NotchTheme::negative());
    }
    if (m_store.busy().contains(m_item.id)) {
        QPen pen(NotchTheme::label(), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF spin(iconRect.center() - QPointF(8, 8), QSizeF(16, 16));
        p.drawArc(spin, static_cast<int>(-m_spinAngle * 16), 270 * 16);
    }
}

QMimeData *ShelfCell::dragData() const
{
    const std::optional<QString> path = location();
    if (!path)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(*path)});
    return mime;
}

void ShelfCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_pressed = true;
    }
    QWidget::mousePressEvent(event);
}

void ShelfCell::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    QMimeData *mime = dragData();
    if (!mime)
        return; // a file that is gone hands out nothing
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QString iconName = FileIcon::iconNameFor(location().value_or(QString()));
    drag->setPixmap(FileIcon::pixmap(iconName, kIconSide, devicePixelRatioF()));
    drag->setHotSpot(QPoint(kIconSide / 2, kIconSide / 2));
    emit dragStarted();
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    emit dragEnded();
}

void ShelfCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openFile();
}

void ShelfCell::openFile()
{
    m_store.open(m_item);
}

QMenu *ShelfCell::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const std::optional<QString> path = location();
    const bool missing = !path;
    QPointer<ShelfCell> self(this);
    const ShelfItem item = m_item;
    ShelfStore *store = &m_store;
    menu->addAction(QStringLiteral("Open"), this, [store, item] { store->open(item); })->setEnabled(!missing);
    menu->addAction(QStringLiteral("Show in Folder"), this, [store, item] { store->reveal(item); })
        ->setEnabled(!missing);
    menu->addAction(QStringLiteral("Copy"), this, [store, item] { store->copyToClipboard({item}); })
        ->setEnabled(!missing);
    if (path && store->isImage(*path)) {
        menu->addSeparator();
        for (ImageConversion c : store->conversions(*path)) {
            QAction *a = menu->addAction(
                ImageConversions::description(c), this, [store, item, c] { store->convert(item, c); });
            a->setObjectName(ImageConversions::rawValue(c));
        }
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove"), this, [store, item] { store->remove(item); });
    return menu;
}

void ShelfCell::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
