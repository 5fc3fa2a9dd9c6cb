/*
 * Shows the desktop's tray icons as a grid of clickable tiles, with those hidden from the panel in
 * a group of their own. Each tile gets its picture from the pixels the icon carries, a file it
 * names or the icon theme; files and theme icons may still be loading, so the tile draws a
 * fallback symbol and looks again when painted later. Any change in the model makes the view
 * choose between its prompt, its empty state and the grids, and create all tiles anew. A click
 * asks the model to open the icon and hands it a callback that collapses the panel. The model is
 * marked active only while the view is shown.
 */
#include "tools/ui/menu_bar_view.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/notch_state.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kPad = 6;
constexpr int kGap = 5;
constexpr double kLabelSize = 10;
constexpr int kHeaderButtonSide = 32;

const QString kHiddenSuffix = QStringLiteral(", hidden from the panel");

// Measuring, cutting and painting the label all use this font; with different ones the text would
// not fit the space kept for it.
QFont labelFont()
{
    return NotchTheme::font(kLabelSize);
}

QImage fromPixels(const StatusItemPixels &pixels)
{
    QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
    const auto *source = reinterpret_cast<const uchar *>(pixels.argb.constData());
    for (int y = 0; y < pixels.height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        // Each pixel is four bytes with alpha first, while QImage wants a native 32-bit number, so
        // a plain copy would mix up the channels on little-endian machines. In a picture 22 wide,
        // the second line starts at byte 88.
        for (int x = 0; x < pixels.width; ++x)
            line[x] = qFromBigEndian<quint32>(source + (qsizetype(y) * pixels.width + x) * 4);
    }
    return image;
}

// A picture file a tray item names: loaded in the background the safe way (a pipe or a device
// named there would block the panel), empty until it is in, and drawn at most at the size asked for.
QImage imageFile(const QString &path, int side)
{
    const QIcon icon = Icons::appIcon(path);
    if (icon.isNull())
        return {};
    return icon.pixmap(side, side).toImage();
}

// The files an item's icon may come from, each loaded in the background.
QStringList iconFiles(const MenuBarIcon &icon)
{
    // An absolute name is itself the file, and the theme path plays no part.
    if (QFileInfo(icon.iconName).isAbsolute())
        return {icon.iconName};
    QStringList files;
    // The order matters, as trayIconImage() takes the first file that exists: the name "app" is
    // tried as app.png, then app.svg, then app.xpm.
    if (!icon.iconName.isEmpty() && !icon.iconThemePath.isEmpty())
        for (const char *ext : {".png", ".svg", ".xpm"})
            files << QDir(icon.iconThemePath).filePath(icon.iconName + QLatin1String(ext));
    return files;
}

} // namespace

// Tries the icon's own pixels, then an absolute file, the icon theme and last the files in the
// icon's theme path. An empty image means either that there is no picture or that it is not in
// yet; trayIconLoading() tells which.
QImage trayIconImage(const MenuBarIcon &icon, int side)
{
    if (!icon.pixmaps.isEmpty()) {
        // The smallest picture at least as large as wanted, else the largest.
        const StatusItemPixels *best = nullptr;
        for (const auto &p : icon.pixmaps) {
            const bool big = p.width >= side;
            // Only widths are compared. With 44 wanted and widths of 16, 64, 32 and 128, 16 is
            // taken first, 64 replaces it, and 32 and 128 are passed over. With just 16 and 32,
            // the larger one wins.
            if (!best || (big && (best->width < side || p.width < best->width))
                || (!big && best->width < side && p.width > best->width))
                best = &p;
        }
        // The list is not empty, so the loop has set `best` at its first step.
        return fromPixels(*best).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QString &name = icon.iconName;
    if (QFileInfo(name).isAbsolute())
        return imageFile(name, side);
    if (name.isEmpty())
        return {};
    // A symbolic icon is a shape drawn in the theme's dark ink, meant to take the colour of the
    // text around it, as the desktop's own panel does; on our dark panel it takes the label's.
    const bool symbolic = name.endsWith(QLatin1String("-symbolic"));
    const auto shown = [&](QImage image) {
        if (!symbolic || image.isNull())
            return image;
        // The composition below needs an alpha channel, which the loaded image may lack.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // SourceIn keeps the shape and swaps its colour: a pixel that was half transparent gets
        // half of the label colour's alpha, so smooth edges stay smooth.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), NotchTheme::label());
        p.end();
        return image;
    };
    const QIcon themed = Icons::themeIcon(name);
    if (!themed.isNull())
        return shown(themed.pixmap(side, side).toImage());
    // Only the first existing file is used. If that one is still loading, the result is empty and
    // the other endings are not tried.
    if (!icon.iconThemePath.isEmpty())
        for (const QString &file : iconFiles(icon))
            if (QFileInfo::exists(file))
                return shown(imageFile(file, side));
    return {};
}

// True while an empty result from trayIconImage() may still turn into a picture. Pixels are
// converted on the spot and an icon without a name has nothing to load, so neither ever waits.
bool trayIconLoading(const MenuBarIcon &icon)
{
    if (!icon.pixmaps.isEmpty() || icon.iconName.isEmpty())
        return false;
    const QStringList files = iconFiles(icon);
    const bool absolute = QFileInfo(icon.iconName).isAbsolute();
    // The theme is asked only about plain names. Files that do not exist are left out, since they
    // will never come in.
    return (!absolute && Icons::loading(icon.iconName))
        || std::any_of(
            files.cbegin(), files.cend(), [](const QString &f) { return QFileInfo::exists(f) && Icons::loading(f); });
}

// --- MenuBarTile

MenuBarTile::MenuBarTile(MenuBarIcon icon, std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_icon(std::move(icon))
    , m_press(this)
{
    // Loaded at twice the size it is drawn, so it stays sharp on a screen with a scale of 2.
    m_image = trayIconImage(m_icon, kIconSide * 2);
    // Icons load in the background: the tile asks again when painted after they are in.
    m_imagePending = m_image.isNull() && trayIconLoading(m_icon);
    setAction(std::move(action));
    setToolTip(QStringLiteral("Open ") + m_icon.label + (m_icon.isHidden ? kHiddenSuffix : QString()));
    // The tile fills its grid column, while its height stays that of sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A long label is cut at its tail; the tooltip names it whole.
    LayoutMarks::allowElision(this);
}

QSize MenuBarTile::sizeHint() const
{
    const int labelHeight = int(std::ceil(QFontMetricsF(labelFont()).height()));
    // The label's length is left out of the width, so a long name cannot widen a column. The
    // height is the two pads, the icon, the gap and the label: with a label 12 high, 29 more than
    // the icon.
    return {kIconSide + 2 * kPad, kPad + kIconSide + kGap + labelHeight + kPad};
}

QSize MenuBarTile::minimumSizeHint() const
{
    // The width of 10 matches the smallest column width set in MenuBarView, so columns can get
    // narrower than the icon.
    return {10, sizeHint().height()};
}

QRectF MenuBarTile::iconRect() const
{
    // The badge and the label are both placed from this rectangle, so moving the icon moves them
    // too.
    return {(width() - kIconSide) / 2.0, double(kPad), double(kIconSide), double(kIconSide)};
}

QRectF MenuBarTile::badgeRect() const
{
    const QRectF icon = iconRect();
    // A circle 9 wide that reaches 2 past the icon's right and top edges; the pad of 6 above the
    // icon leaves room for it.
    return {icon.right() - 9 + 2, icon.top() - 2, 9, 9};
}

QString MenuBarTile::shownLabel() const
{
    // The 4 taken off is the margin of 2 on each side of the text rectangle in paintEvent(). The
    // two have to change together.
    return QFontMetricsF(labelFont()).elidedText(m_icon.label, Qt::ElideRight, width() - 4);
}

void MenuBarTile::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    m_press.setPressed(isDown());
}

void MenuBarTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Applied before anything is drawn, so the press effect covers the whole tile.
    m_press.apply(p, rect());
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(background, NotchTheme::withOpacity(NotchTheme::surface(), NotchTheme::surface().alphaF() * 0.6));

    const QRectF icon = iconRect();
    // The flag is cleared before the second look, so the picture is fetched once more and no
    // further. If it is still empty, the fallback symbol stays.
    if (m_imagePending && !trayIconLoading(m_icon)) {
        m_imagePending = false;
        m_image = trayIconImage(m_icon, kIconSide * 2);
    }
    // The picture comes first, then the icon's own symbol, then a dashed outline. The symbol is
    // inset by 15% on each side, which leaves the 70% its pixmap is made for.
    if (!m_image.isNull())
        p.drawImage(icon, m_image);
    else if (!m_icon.fallbackSymbol.isEmpty())
        p.drawPixmap(icon.adjusted(kIconSide * 0.15, kIconSide * 0.15, -kIconSide * 0.15, -kIconSide * 0.15).toRect(),
            Icons::pixmap(m_icon.fallbackSymbol, kIconSide * 0.7, NotchTheme::label(), devicePixelRatioF()));
    else
        p.drawPixmap(icon.toRect(),
            Icons::pixmap(QStringLiteral("app.dashed"), kIconSide, NotchTheme::secondaryLabel(), devicePixelRatioF()));
    if (m_icon.isHidden) {
        const QRectF badge = badgeRect();
        p.setBrush(NotchTheme::orange());
        p.setPen(Qt::NoPen);
        p.drawEllipse(badge);
        // Stroked inside the border.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(NotchTheme::panelBottom(), 1.5));
        // The pen is 1.5 wide and centred on its path, so an inset of half that keeps the outer
        // edge on the filled circle.
        p.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    p.setFont(labelFont());
    p.setPen(NotchTheme::secondaryLabel());
    const QRectF text(2, icon.bottom() + kGap, width() - 4, QFontMetricsF(labelFont()).height());
    const QString label = shownLabel();
    if (label != m_icon.label)
        LayoutMarks::noteElided(this);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, label);
}

// --- MenuBarView

MenuBarView::MenuBarView(MenuBarIcons &model, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    // The column holds three boxes, the prompt, the empty state and the lists, and rebuild() shows
    // exactly one of them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Without a StatusNotifier service: the prompt and its note.
    m_promptBox = new QWidget(this);
    auto *promptColumn = new QVBoxLayout(m_promptBox);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    promptColumn->setSpacing(10);
    m_prompt = new PermissionPrompt(
        QStringLiteral("menubar.rectangle"),
        QStringLiteral("Velmora finds tray icons through the desktop's StatusNotifier service, which is not running."),
        QStringLiteral("Look again"), [this] { m_model.requestAccess(); }, m_promptBox);
    promptColumn->addWidget(m_prompt, 1);
    m_note = new TextLine(QStringLiteral("Icons of older apps that only use the XEmbed tray cannot be shown."),
        NotchTheme::caption(), NotchTheme::tertiaryLabel(), m_promptBox);
    m_note->setMaxLines(3);
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setMaximumWidth(460);
    promptColumn->addWidget(m_note, 0, Qt::AlignHCenter);
    column->addWidget(m_promptBox);

    m_empty = new EmptyState(QStringLiteral("menubar.rectangle"), QStringLiteral("No tray icons found"),
        QStringLiteral("Apps that add icons to the tray show up here."), this);
    column->addWidget(m_empty);

    m_lists = new QWidget(this);
    auto *lists = new QVBoxLayout(m_lists);
    // The first heading sits right under the panel's header, as every tool's small headings do.
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(10);
    m_hiddenHeading = new Eyebrow(QStringLiteral("Hidden from the panel"), m_lists);
    lists->addWidget(m_hiddenHeading);
    // The hidden grid has its own box so that rebuild() can take it away together with its heading
    // when nothing is hidden.
    m_hiddenGridBox = new QWidget(m_lists);
    m_hiddenGrid = new QGridLayout(m_hiddenGridBox);
    lists->addWidget(m_hiddenGridBox);
    m_visibleHeading = new Eyebrow(QStringLiteral("In your panel"), m_lists);
    lists->addWidget(m_visibleHeading);
    auto *visibleBox = new QWidget(m_lists);
    m_visibleGrid = new QGridLayout(visibleBox);
    lists->addWidget(visibleBox);
    for (QGridLayout *grid : {m_hiddenGrid, m_visibleGrid}) {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        // Equal stretches give equal columns, also those without a tile, so a single icon does not
        // spread over the whole row.
        for (int c = 0; c < kColumns; ++c) {
            grid->setColumnStretch(c, 1);
            grid->setColumnMinimumWidth(c, 10);
        }
    }
    // Takes up the spare height, which keeps the status line at the bottom.
    lists->addStretch(1);
    m_status = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), m_lists);
    m_status->setMaxLines(2);
    lists->addWidget(m_status);
    column->addWidget(m_lists);

    m_actions = new QWidget(this);
    m_actions->hide();
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_lookAgain = new CircleIconButton(
        {QStringLiteral("arrow.clockwise"), double(kHeaderButtonSide), NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Look again")},
        [this] { m_model.requestAccess(); }, m_actions);
    actions->addWidget(m_lookAgain);
    m_header = new PanelHeaderBinding(this, state, subtitle(), m_actions);

    connect(&m_model, &MenuBarIcons::changed, this, &MenuBarView::rebuild);
    // Needs m_header, which it gives a subtitle, so it runs after the binding is made.
    rebuild();
}

MenuBarView::~MenuBarView()
{
    // Ends the activity begun in showEvent() when the view is destroyed while still on screen.
    if (m_watching)
        m_model.setActive(false);
}

QString MenuBarView::subtitle() const
{
    // Without the service the hidden count says nothing useful, so this text takes its place.
    if (!m_model.trusted())
        return QStringLiteral("Needs a tray service");
    const auto hidden = m_model.hidden().size();
    return hidden > 0 ? QStringLiteral("%1 hidden from the panel").arg(hidden)
                      : QStringLiteral("Nothing hidden from the panel");
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated show events must not mark the model active twice, as hideEvent() takes back only
    // one.
    if (!m_watching) {
        m_watching = true;
        m_model.setActive(true);
    }
}

void MenuBarView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watching) {
        m_watching = false;
        m_model.setActive(false);
    }
}

void MenuBarView::fill(QGridLayout *grid, QList<MenuBarTile *> &tiles, const QList<MenuBarIcon> &icons)
{
    // Deleted tiles leave the grid by themselves, so its cells are free again for the new ones.
    qDeleteAll(tiles);
    tiles.clear();
    for (int i = 0; i < icons.size(); ++i) {
        // The click handler outlives this call and the list passed in, so it holds its own copy of
        // the icon.
        const MenuBarIcon icon = icons.at(i);
        auto *tile = new MenuBarTile(icon, [this, icon] { m_model.open(icon, [this] { m_state.collapse(); }); });
        // Fills row by row: with four columns, the icon at index 5 would land in the second row,
        // second column.
        grid->addWidget(tile, i / kColumns, i % kColumns);
        tiles << tile;
    }
}

void MenuBarView::rebuild()
{
    const bool trusted = m_model.trusted();
    const bool empty = m_model.icons().isEmpty();
    m_promptBox->setVisible(!trusted);
    m_empty->setVisible(trusted && empty);
    m_lists->setVisible(trusted && !empty);

    const QList<MenuBarIcon> hidden = m_model.hidden();
    m_hiddenHeading->setVisible(!hidden.isEmpty());
    m_hiddenGridBox->setVisible(!hidden.isEmpty());
    // "Visible" is used only as the counterpart of the hidden group's heading; alone, the grid is
    // simply what the panel has.
    m_visibleHeadingText = hidden.isEmpty() ? QStringLiteral("In your panel") : QStringLiteral("Visible");
    m_visibleHeading->setText(m_visibleHeadingText);
    // Both grids are filled even while the lists are out of sight, so the tiles match the model
    // whichever box is shown.
    fill(m_hiddenGrid, m_hiddenTiles, hidden);
    fill(m_visibleGrid, m_visibleTiles, m_model.visible());
    m_status->setText(m_model.status().value_or(QString()));
    // No status hides the line altogether, so it leaves no gap under the grids.
    m_status->setVisible(m_model.status().has_value());
    m_header->setSubtitle(subtitle());
}
