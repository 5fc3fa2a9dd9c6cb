#include "components/icons.h"

#include "core/debug_log.h"
#include "platform/files/icon_files.h"
#include "platform/worker/thread_handoff.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

// Outside any namespace: the resource initialiser of a static library must be named here.
static void initIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace Icons {

namespace {

// How each shape of an outline icon is drawn, one letter per shape in document order (the last
// letter repeats): s = stroked, f = filled and stroked, k = stroked as a cut-out of the filled
// shapes. Filled weights use f and k; the outline set has no filled weights of its own.
struct Entry
{
    const char *symbol;
    const char *file;
    const char *roles;
};

constexpr std::array kTable = std::to_array<Entry>({
    {"app", "square", "s"},
    {"app.dashed", "square-dashed", "s"},
    {"app.fill", "square", "f"},
    {"arrow.clockwise", "rotate-cw", "s"},
    {"arrow.counterclockwise", "rotate-ccw", "s"},
    {"arrow.down.app.fill", "square-arrow-down", "fk"},
    {"arrow.down.circle.fill", "circle-arrow-down", "fk"},
    {"arrow.down.right.and.arrow.up.left", "minimize-2", "s"},
    {"arrow.down.to.line", "arrow-down-to-line", "s"},
    {"arrow.left.arrow.right", "arrow-left-right", "s"},
    {"arrow.triangle.branch", "git-branch", "s"},
    {"arrow.up.right", "arrow-up-right", "s"},
    {"backward.fill", "rewind", "f"},
    {"battery.0percent", "battery", "s"},
    {"battery.25percent", "battery-low", "s"},
    {"battery.50percent", "battery-medium", "s"},
    {"battery.75percent", "battery-medium", "s"},
    {"battery.100percent", "battery-full", "s"},
    {"bell", "bell", "s"},
    {"bell.badge.fill", "bell-dot", "fsf"},
    {"bell.slash", "bell-off", "s"},
    {"bolt.fill", "zap", "f"},
    {"brain.head.profile", "brain", "s"},
    {"briefcase.fill", "briefcase", "sf"},
    {"bubble.left", "message-circle", "s"},
    {"bubble.left.and.bubble.right", "messages-square", "s"},
    {"calendar", "calendar", "s"},
    {"calendar.badge.exclamationmark", "calendar-x", "s"},
    {"camera", "camera", "s"},
    {"camera.viewfinder", "scan", "s"},
    {"chart.bar", "chart-column", "s"},
    {"chart.bar.fill", "chart-column-big", "s"},
    {"checklist", "list-checks", "s"},
    {"checklist.checked", "list-checks", "s"},
    {"checkmark", "check", "s"},
    {"checkmark.circle", "circle-check", "s"},
    {"checkmark.circle.fill", "circle-check", "fk"},
    {"chevron.down", "chevron-down", "s"},
    {"chevron.left", "chevron-left", "s"},
    {"chevron.left.forwardslash.chevron.right", "code-xml", "s"},
    {"chevron.right", "chevron-right", "s"},
    {"chevron.up", "chevron-up", "s"},
    {"circle", "circle", "s"},
    {"clock.arrow.circlepath", "history", "s"},
    {"clock.fill", "clock", "fk"},
    {"cpu", "cpu", "s"},
    {"cup.and.saucer.fill", "coffee", "s"},
    {"cursorarrow.motionlines", "mouse-pointer-2", "s"},
    {"display", "screen", "s"},
    {"doc.on.doc", "copy", "s"},
    {"doc.text", "file-text", "s"},
    {"dock.rectangle", "panel-bottom", "s"},
    {"eject.fill", "triangle", "f"},
    {"exclamationmark.circle.fill", "circle-alert", "fk"},
    {"externaldrive", "hard-drive", "s"},
    {"eye.fill", "eye", "fk"},
    {"flag.checkered", "flag", "s"},
    {"forward.fill", "fast-forward", "f"},
    {"gamecontroller.fill", "gamepad-2", "s"},
    {"gauge.with.needle", "gauge", "s"},
    {"gearshape", "settings", "s"},
    {"gearshape.fill", "settings", "fk"},
    {"gear", "settings", "s"},
    {"gift.fill", "gift", "s"},
    {"globe", "globe", "s"},
    {"hourglass", "hourglass", "s"},
    {"internaldrive", "hard-drive", "s"},
    {"leaf.fill", "leaf", "fs"},
    {"keyboard", "keyboard", "s"},
    {"ladybug", "bug", "s"},
    {"lifepreserver", "life-buoy", "s"},
    {"lightbulb", "lightbulb", "s"},
    {"line.3.horizontal", "menu", "s"},
    {"lock.fill", "lock", "fs"},
    {"mappin.and.ellipse", "map-pin", "s"},
    {"memorychip", "memory-stick", "s"},
    {"mic", "mic", "s"},
    {"menubar.dock.rectangle", "app-window", "s"},
    {"menubar.rectangle", "panel-top", "s"},
    {"moon.fill", "moon", "f"},
    {"music.note", "music", "s"},
    {"note.text", "notebook-text", "s"},
    {"pause.fill", "pause", "f"},
    {"pencil", "pencil", "s"},
    {"photo.badge.arrow.down.fill", "image-down", "s"},
    {"play.fill", "play", "f"},
    {"play.rectangle", "tv-minimal-play", "s"},
    {"plus.circle.fill", "circle-plus", "fk"},
    {"plus.forwardslash.minus", "diff", "s"},
    {"rectangle.grid.2x2", "grid-2x2", "s"},
    {"rectangle.topthird.inset.filled", "panel-top", "s"},
    {"safari", "globe", "s"},
    {"server.rack", "server", "s"},
    {"sparkle", "sparkle", "f"},
    {"sparkles", "sparkles", "s"},
    {"speaker.slash.fill", "volume-x", "s"},
    {"square.and.arrow.up", "share", "s"},
    {"square.and.pencil", "square-pen", "s"},
    {"square.grid.2x2", "layout-grid", "s"},
    {"square.stack.3d.up.fill", "layers", "f"},
    {"star", "star", "s"},
    {"stop.fill", "square", "f"},
    {"stopwatch", "timer", "s"},
    {"stopwatch.fill", "timer", "s"},
    {"sun.max", "sun", "s"},
    {"sunrise", "sunrise", "s"},
    {"sunrise.fill", "sunrise", "s"},
    {"switch.2", "toggle-right", "s"},
    {"terminal", "terminal", "s"},
    {"text.bubble", "message-square-text", "s"},
    {"timer", "timer", "s"},
    {"trash", "trash-2", "s"},
    {"trash.fill", "trash-2", "s"},
    {"tray.and.arrow.down", "inbox", "s"},
    {"tray.full", "inbox", "s"},
    {"video.fill", "video", "f"},
    {"video.slash", "video-off", "s"},
    {"wand.and.stars", "wand-sparkles", "s"},
    {"waveform", "audio-lines", "s"},
    {"wrench.and.screwdriver", "wrench", "s"},
    {"xmark", "x", "s"},
});

// Symbols drawn in code: no line-icon file has their shape.
void paintScope(QPainter &p, const QRectF &rect, double side, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect.center();
    const double r = side / 2 - 1;
    p.setPen(QPen(color, std::max(1.2, side / 9)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r * 0.45, r * 0.45);
    p.drawLine(QPointF(c.x(), c.y() - r - 1.5), QPointF(c.x(), c.y() - r * 0.6));
    p.drawLine(QPointF(c.x(), c.y() + r + 1.5), QPointF(c.x(), c.y() + r * 0.6));
    p.drawLine(QPointF(c.x() - r - 1.5, c.y()), QPointF(c.x() - r * 0.6, c.y()));
    p.drawLine(QPointF(c.x() + r + 1.5, c.y()), QPointF(c.x() + r * 0.6, c.y()));
    p.restore();
}

using DrawnPainter = void (*)(QPainter &, const QRectF &, double, const QColor &);

DrawnPainter findDrawn(const QString &symbol)
{
    if (symbol == QLatin1String("scope"))
        return paintScope;
    return nullptr;
}

const Entry *find(const QString &symbol)
{
    static const QHash<QString, const Entry *> index = [] {
        QHash<QString, const Entry *> h;
        for (const Entry &e : kTable)
            h.insert(QString::fromLatin1(e.symbol), &e);
        return h;
    }();
    return index.value(symbol, nullptr);
}

// The two layers of a template icon: shapes drawn, and shapes cut out of them afterwards.
struct Layers
{
    std::unique_ptr<QSvgRenderer> drawn;
    std::unique_ptr<QSvgRenderer> cut;
};

Layers buildLayers(const Entry &entry)
{
    initIconResources();
    QFile file(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry.file)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Templates are drawn in black and tinted afterwards.
    const QString svg
        = QString::fromUtf8(file.readAll()).replace(QLatin1String("currentColor"), QLatin1String("#000000"));
    static const QRegularExpression openTag(QStringLiteral("<svg[^>]*>"));
    static const QRegularExpression shape(
        QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
    const QString header = openTag.match(svg).captured(0);
    if (header.isEmpty())
        return {};

    QString drawn = header;
    QString cut = header;
    bool anyCut = false;
    const QString roles = QString::fromLatin1(entry.roles);
    int i = 0;
    for (auto it = shape.globalMatch(svg); it.hasNext(); ++i) {
        QString element = it.next().captured(0);
        const QChar role = roles.at(std::min<qsizetype>(i, roles.size() - 1));
        if (role == QLatin1Char('k')) {
            cut += element;
            anyCut = true;
            continue;
        }
        if (role == QLatin1Char('f'))
            element.insert(element.indexOf(QLatin1Char(' ')), QLatin1String(" fill=\"#000000\""));
        drawn += element;
    }
    drawn += QLatin1String("</svg>");
    cut += QLatin1String("</svg>");

    Layers layers;
    layers.drawn = std::make_unique<QSvgRenderer>(drawn.toUtf8());
    if (anyCut)
        layers.cut = std::make_unique<QSvgRenderer>(cut.toUtf8());
    return layers;
}

const Layers *layersFor(const Entry &entry)
{
    static std::unordered_map<const Entry *, Layers> cache;
    auto it = cache.find(&entry);
    if (it == cache.end())
        it = cache.emplace(&entry, buildLayers(entry)).first;
    return it->second.drawn && it->second.drawn->isValid() ? &it->second : nullptr;
}

struct Key
{
    QString symbol;
    int pixels;
    QRgb color;
    friend bool operator==(const Key &, const Key &) = default;
};
size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, k.symbol, k.pixels, k.color);
}

QHash<Key, QPixmap> &pixmapCache()
{
    static QHash<Key, QPixmap> cache;
    return cache;
}

void reportUnknown(const QString &symbol)
{
    static QSet<QString> reported;
    if (reported.contains(symbol))
        return;
    reported.insert(symbol);
    DebugLog::write([&] { return QStringLiteral("icons: no icon for %1").arg(symbol); });
}

} // namespace

bool has(const QString &symbol)
{
    return find(symbol) != nullptr || findDrawn(symbol) != nullptr;
}

QStringList symbols()
{
    QStringList list;
    for (const Entry &e : kTable)
        list << QString::fromLatin1(e.symbol);
    list << QStringLiteral("scope");
    list.sort();
    return list;
}

QString resourcePath(const QString &symbol)
{
    const Entry *e = find(symbol);
    return e ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(e->file)) : QString();
}

QPixmap pixmap(const QString &symbol, double side, const QColor &color, double devicePixelRatio)
{
    const Entry *entry = find(symbol);
    const DrawnPainter drawn = entry ? nullptr : findDrawn(symbol);
    if (!entry && !drawn) {
        reportUnknown(symbol);
        return {};
    }
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int pixels = std::max(1, int(std::lround(side * ratio)));
    const Key key {symbol, pixels, color.rgba()};
    QHash<Key, QPixmap> &cache = pixmapCache();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (drawn) {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            drawn(p, QRectF(0, 0, pixels, pixels), pixels, color);
        }
        QPixmap pm = QPixmap::fromImage(std::move(image));
        pm.setDevicePixelRatio(ratio);
        cache.insert(key, pm);
        return pm;
    }

    const Layers *layers = layersFor(*entry);
    if (!layers)
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        layers->drawn->render(&p, QRectF(0, 0, pixels, pixels));
        if (layers->cut) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            layers->cut->render(&p, QRectF(0, 0, pixels, pixels));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pm = QPixmap::fromImage(std::move(image));
    pm.setDevicePixelRatio(ratio);
    cache.insert(key, pm);
    return pm;
}

void paint(QPainter &painter, const QRectF &rect, const QString &symbol, double side, const QColor &color)
{
    // Drawn symbols stay vectors, sharp at any place and scale.
    if (const DrawnPainter drawn = findDrawn(symbol)) {
        drawn(painter, rect, side, color);
        return;
    }
    const QPaintDevice *device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(symbol, side, color, ratio);
    if (pm.isNull())
        return;
    const QSizeF logical(pm.width() / ratio, pm.height() / ratio);
    const QPointF topLeft(rect.center().x() - logical.width() / 2, rect.center().y() - logical.height() / 2);
    painter.drawPixmap(QRectF(topLeft, logical), pm, QRectF(pm.rect()));
}

int cacheSize()
{
    return int(pixmapCache().size());
}

namespace {

class SymbolIconEngine final : public QIconEngine
{
public:
    SymbolIconEngine(QString symbol, QColor color, QString name)
        : m_symbol(std::move(symbol))
        , m_color(color)
        , m_name(std::move(name))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        Icons::paint(*painter, QRectF(rect), m_symbol, std::min(rect.width(), rect.height()), m_color);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}};
    }
    [[nodiscard]] QIconEngine *clone() const override { return new SymbolIconEngine(m_symbol, m_color, m_name); }
    [[nodiscard]] QString key() const override { return QStringLiteral("velmora-symbol"); }
    QString iconName() override { return m_name; }

private:
    QString m_symbol;
    QColor m_color;
    QString m_name;
};

} // namespace

QIcon namedSymbol(const QString &symbol, const QColor &color, const QString &themeName)
{
    if (!has(symbol))
        return {};
    return QIcon(new SymbolIconEngine(symbol, color, themeName));
}

void clearCache()
{
    pixmapCache().clear();
}

namespace {

// Icons from outside are decoded at this side at most, enough for the largest place they show.
constexpr int kLoadedSide = 128;
// Larger images than this are refused from their header, before decoding.
constexpr qint64 kMaxLoadedPixels = 4096LL * 4096;
constexpr int kAllocationLimitMb = 64;

QImage decodeIcon(const IconFiles::Read &file)
{
    if (file.bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, file.format.toLatin1());
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxLoadedPixels)
        return {};
    // Scalable ones are drawn at the full side, bitmaps only ever made smaller.
    if (file.format == QLatin1String("svg") || size.width() > kLoadedSide || size.height() > kLoadedSide)
        reader.setScaledSize(size.scaled(kLoadedSide, kLoadedSide, Qt::KeepAspectRatio));
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Icons named from outside (desktop entries, tray items, the icon theme), each found, read and
// decoded once on a pool thread, and kept for the process. The GUI thread only looks them up;
// while one loads it is drawn as nothing, and its arrival repaints the windows.
class LoadedIcons final : public QObject
{
public:
    enum class State { loading, ready, missing };

    static LoadedIcons &instance()
    {
        static LoadedIcons *icons = new LoadedIcons(QCoreApplication::instance());
        return *icons;
    }

    // The state of nameOrPath, its load started when it is new.
    State state(const QString &nameOrPath)
    {
        auto it = m_icons.find(nameOrPath);
        if (it == m_icons.end()) {
            // Peers may name icons without end: past the cap the settled ones are let go (those
            // still shown load again).
            if (m_icons.size() >= kMaxIcons)
                m_icons.removeIf([](const auto &icon) { return icon.value().state != State::loading; });
            it = m_icons.insert(nameOrPath, {});
            start(nameOrPath);
        }
        return it->state;
    }
    QImage image(const QString &nameOrPath)
    {
        return state(nameOrPath) == State::ready ? m_icons.value(nameOrPath).image : QImage();
    }
    // Names missed under the former path are looked for again.
    void setWhere(IconFiles::SearchPath where)
    {
        m_where = std::move(where);
        m_icons.removeIf([](const auto &icon) { return icon.value().state == State::missing; });
    }

private:
    static constexpr qsizetype kMaxIcons = 1024;

    struct Icon
    {
        State state = State::loading;
        QImage image;
    };

    explicit LoadedIcons(QObject *parent)
        : QObject(parent)
    {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            m_theme = QStringLiteral("Adwaita");
        else
            m_theme = QIcon::themeName();
    }

    void start(const QString &nameOrPath)
    {
        auto job = [this, nameOrPath, theme = m_theme, where = m_where, themes = m_themes] {
            QImage image = decodeIcon(IconFiles::read(nameOrPath, theme, kLoadedSide, where, *themes));
            ThreadHandoff::invoke(this, [this, nameOrPath, image = std::move(image)] { loaded(nameOrPath, image); });
        };
        ThreadHandoff::queue(
            [](auto wrapped) { QThreadPool::globalInstance()->start(std::function<void()>(std::move(wrapped))); },
            std::move(job));
    }
    void loaded(const QString &nameOrPath, const QImage &image)
    {
        Icon &icon = m_icons[nameOrPath];
        icon.image = image;
        icon.state = image.isNull() ? State::missing : State::ready;
        DebugLog::write([&] {
            return QStringLiteral("icons: %1 %2")
                .arg(nameOrPath.left(200), image.isNull() ? QStringLiteral("not found") : QStringLiteral("loaded"));
        });
        if (image.isNull())
            return;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->update();
        std::erase_if(m_arrivals, [](const Arrival &a) { return !a.context; });
        for (const Arrival &a : std::vector<Arrival>(m_arrivals))
            if (a.context)
                a.call();
    }

public:
    void onArrival(QObject *context, std::function<void()> call) { m_arrivals.push_back({context, std::move(call)}); }

private:
    struct Arrival
    {
        QPointer<QObject> context;
        std::function<void()> call;
    };

    IconFiles::SearchPath m_where;
    QString m_theme;
    // Shared with the pool's jobs, which may outlive this.
    std::shared_ptr<IconFiles::ThemeCache> m_themes = std::make_shared<IconFiles::ThemeCache>();
    QHash<QString, Icon> m_icons;
    std::vector<Arrival> m_arrivals;
};

// Draws a loaded icon: nothing while it loads, null once it is known to be missing.
class LoadedIconEngine final : public QIconEngine
{
public:
    explicit LoadedIconEngine(QString nameOrPath)
        : m_nameOrPath(std::move(nameOrPath))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QImage image = LoadedIcons::instance().image(m_nameOrPath);
        if (image.isNull())
            return;
        const QSizeF size = QSizeF(image.size()).scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF(rect.center().x() + 1 - size.width() / 2, rect.center().y() + 1 - size.height() / 2), size);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QImage image = LoadedIcons::instance().image(m_nameOrPath);
        if (image.isNull())
            return {};
        if (image.width() <= size.width() && image.height() <= size.height())
            return QPixmap::fromImage(image);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QImage image = LoadedIcons::instance().image(m_nameOrPath);
        return image.isNull() ? size
                              : image.size().scaled(size, Qt::KeepAspectRatio).boundedTo(image.size().expandedTo(size));
    }
    [[nodiscard]] QIconEngine *clone() const override { return new LoadedIconEngine(m_nameOrPath); }
    [[nodiscard]] QString key() const override { return QStringLiteral("velmora-loaded"); }
    bool isNull() override { return LoadedIcons::instance().state(m_nameOrPath) == LoadedIcons::State::missing; }

private:
    QString m_nameOrPath;
};

} // namespace

void setSearchPath(IconFiles::SearchPath where)
{
    LoadedIcons::instance().setWhere(std::move(where));
}

QIcon themeIcon(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    return QIcon(new LoadedIconEngine(name));
}

void onArrival(QObject *context, std::function<void()> arrived)
{
    LoadedIcons::instance().onArrival(context, std::move(arrived));
}

bool loading(const QString &iconName)
{
    if (iconName.isEmpty())
        return false;
    const QString key = iconName.startsWith(QLatin1Char('/')) ? QDir::cleanPath(iconName) : iconName;
    return LoadedIcons::instance().state(key) == LoadedIcons::State::loading;
}

QIcon genericAppIcon()
{
    return themeIcon(QStringLiteral("application-x-executable"));
}

QIcon appIcon(const QString &iconName)
{
    if (iconName.isEmpty())
        return {};
    if (iconName.startsWith(QLatin1Char('/')))
        return QIcon(new LoadedIconEngine(QDir::cleanPath(iconName)));
    return themeIcon(iconName);
}

} // namespace Icons
