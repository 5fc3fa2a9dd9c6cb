#include "platform/tray/status_notifier_icon.h"

#include "platform/paths/app_paths.h"
#include "platform/tray/status_item_wire.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcItem, "velmora.tray")

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kCallTimeoutMs = 2000;
constexpr uint kDoNotQueue = 4; // RequestName: fail rather than wait for the name

// One entry's properties: (ia{sv}).
struct EntryProperties
{
    int id = 0;
    QVariantMap props;
};

QDBusArgument &operator<<(QDBusArgument &a, const EntryProperties &e)
{
    a.beginStructure();
    a << e.id << e.props;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, EntryProperties &e)
{
    a.beginStructure();
    a >> e.id >> e.props;
    a.endStructure();
    return a;
}

} // namespace

Q_DECLARE_METATYPE(EntryProperties)

namespace {

void registerTypes()
{
    static const bool once = [] {
        StatusItemWire::registerTypes();
        qDBusRegisterMetaType<EntryProperties>();
        qDBusRegisterMetaType<QList<EntryProperties>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    Q_UNUSED(once);
}

const QString kItemXml = QString::fromLatin1(R"xml(<interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/>
<property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="WindowId" type="i" access="read"/>
<property name="IconName" type="s" access="read"/>
<property name="IconThemePath" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/>
<property name="OverlayIconName" type="s" access="read"/>
<property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionIconName" type="s" access="read"/>
<property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionMovieName" type="s" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
<property name="ItemIsMenu" type="b" access="read"/>
<property name="Menu" type="o" access="read"/>
<method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
<signal name="NewTitle"/>
<signal name="NewIcon"/>
<signal name="NewAttentionIcon"/>
<signal name="NewOverlayIcon"/>
<signal name="NewToolTip"/>
<signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml");

const QString kMenuXml = QString::fromLatin1(R"xml(<interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout"><arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/></method>
<method name="GetGroupProperties"><arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="properties" type="a(ia{sv})" direction="out"/></method>
<method name="GetProperty"><arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
<method name="Event"><arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/><arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/></method>
<method name="EventGroup"><arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/></method>
<method name="AboutToShow"><arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/></method>
<method name="AboutToShowGroup"><arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/></method>
<signal name="ItemsPropertiesUpdated"><arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/></signal>
<signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
<signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
</interface>
)xml");

// The pictures a host without the named icon draws: ARGB32, network byte order.
QList<StatusItemWire::Pixels> pictures(const QIcon &icon)
{
    QList<StatusItemWire::Pixels> out;
    for (const int side : {16, 22, 24, 32, 48}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        StatusItemWire::Pixels p {image.width(), image.height(), {}};
        p.argb.reserve(image.width() * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                p.argb.append(char(qAlpha(c)));
                p.argb.append(char(qRed(c)));
                p.argb.append(char(qGreen(c)));
                p.argb.append(char(qBlue(c)));
            }
        }
        out.append(std::move(p));
    }
    return out;
}

// A Qt menu text ('&' before the mnemonic, "&&" for '&') as dbusmenu writes it ('_', "__").
QString dbusLabel(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'_') {
            out += QStringLiteral("__");
        } else if (c == u'&' && i + 1 < text.size()) {
            ++i;
            out += text.at(i) == u'&' ? QStringLiteral("&") : QString(u'_') + text.at(i);
        } else {
            out += c;
        }
    }
    return out;
}

// The keysym name of a key as the menu interface names keys; empty for a key without one here.
QString keyName(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    static const QHash<int, QString> named {
        {Qt::Key_Comma, QStringLiteral("comma")},
        {Qt::Key_Period, QStringLiteral("period")},
        {Qt::Key_Slash, QStringLiteral("slash")},
        {Qt::Key_Backslash, QStringLiteral("backslash")},
        {Qt::Key_Semicolon, QStringLiteral("semicolon")},
        {Qt::Key_Apostrophe, QStringLiteral("apostrophe")},
        {Qt::Key_BracketLeft, QStringLiteral("bracketleft")},
        {Qt::Key_BracketRight, QStringLiteral("bracketright")},
        {Qt::Key_Minus, QStringLiteral("minus")},
        {Qt::Key_Plus, QStringLiteral("plus")},
        {Qt::Key_Equal, QStringLiteral("equal")},
        {Qt::Key_QuoteLeft, QStringLiteral("grave")},
        {Qt::Key_Space, QStringLiteral("space")},
        {Qt::Key_Return, QStringLiteral("Return")},
        {Qt::Key_Enter, QStringLiteral("KP_Enter")},
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backspace, QStringLiteral("BackSpace")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Insert, QStringLiteral("Insert")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_PageUp, QStringLiteral("Page_Up")},
        {Qt::Key_PageDown, QStringLiteral("Page_Down")},
        {Qt::Key_Left, QStringLiteral("Left")},
        {Qt::Key_Right, QStringLiteral("Right")},
        {Qt::Key_Up, QStringLiteral("Up")},
        {Qt::Key_Down, QStringLiteral("Down")},
    };
    return named.value(key);
}

QVariantMap entryProperties(const QAction *action)
{
    if (action->isSeparator())
        return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap props {{QStringLiteral("label"), dbusLabel(action->text())},
        {QStringLiteral("enabled"), action->isEnabled()}, {QStringLiteral("visible"), true}};
    if (action->isCheckable()) {
        props.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        props.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    // The host shows the shortcut beside the label, as the app's own menu does.
    if (const QList<QStringList> keys = StatusNotifierIcon::shortcutKeys(action->shortcut()); !keys.isEmpty())
        props.insert(QStringLiteral("shortcut"), QVariant::fromValue(keys));
    return props;
}

QVariantMap onlyNamed(QVariantMap props, const QStringList &names)
{
    if (names.isEmpty())
        return props;
    for (auto it = props.begin(); it != props.end();)
        it = names.contains(it.key()) ? std::next(it) : props.erase(it);
    return props;
}

QDBusMessage error(const QDBusMessage &message, const QString &name, const QString &text)
{
    return message.createErrorReply(name, text);
}

} // namespace

// One exported path: its interface's description and the owner's handler for its calls.
class StatusNotifierIcon::ExportedObject final : public QDBusVirtualObject
{
public:
    using Handler = bool (StatusNotifierIcon::*)(const QDBusMessage &, const QDBusConnection &);
    ExportedObject(StatusNotifierIcon *owner, const QString &xml, Handler handler)
        : QDBusVirtualObject(owner)
        , m_owner(owner)
        , m_xml(xml)
        , m_handler(handler)
    { }
    QString introspect(const QString &) const override { return m_xml; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        return (m_owner->*m_handler)(message, connection);
    }

private:
    StatusNotifierIcon *m_owner;
    QString m_xml;
    Handler m_handler;
};

StatusNotifierIcon::StatusNotifierIcon(
    SessionBus &bus, const QIcon &icon, const QString &toolTip, QMenu *menu, QString iconThemePath, QObject *parent)
    : TrayIcon(parent)
    , m_bus(bus)
    , m_icon(icon)
    , m_toolTip(toolTip)
    , m_iconThemePath(std::move(iconThemePath))
    , m_menu(menu)
    , m_item(new ExportedObject(this, kItemXml, &StatusNotifierIcon::handleItem))
    , m_menuObject(new ExportedObject(this, kMenuXml, &StatusNotifierIcon::handleMenu))
{
    registerTypes();
    // One name per item made in the run, as the protocol names items: a watcher tells an item
    // made again from the one before by it.
    static int made = 0;
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    connect(&m_bus, &SessionBus::back, this, &StatusNotifierIcon::publish);
    publish();
}

StatusNotifierIcon::~StatusNotifierIcon()
{
    withdraw();
}

StatusNotifierIcon::Maker StatusNotifierIcon::forApp(SessionBus &bus)
{
    return
        [&bus, themes = AppPaths::iconThemeDir()](const QIcon &icon, const QString &toolTip, QMenu *menu,
            QObject *parent) -> TrayIcon * { return new StatusNotifierIcon(bus, icon, toolTip, menu, themes, parent); };
}

QList<QStringList> StatusNotifierIcon::shortcutKeys(const QKeySequence &sequence)
{
    QList<QStringList> out;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const QString key = keyName(combination.key());
        if (key.isEmpty())
            return {};
        QStringList chord;
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            chord << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            chord << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            chord << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            chord << QStringLiteral("Super");
        chord << key;
        out << chord;
    }
    return out;
}

void StatusNotifierIcon::publish()
{
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected())
        return;
    if (!bus.registerVirtualObject(QString::fromLatin1(kItemPath), m_item, QDBusConnection::SingleNode)
        || !bus.registerVirtualObject(QString::fromLatin1(kMenuPath), m_menuObject, QDBusConnection::SingleNode)) {
        qCWarning(lcItem).noquote() << "tray: the item's objects could not be exported on the session bus";
        return;
    }
    // The name first, then the watcher, which looks the name up; neither is waited for.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    ask << m_service << kDoNotQueue;
    const quint64 generation = m_bus.generation();
    auto *named = new QDBusPendingCallWatcher(bus.asyncCall(ask, kCallTimeoutMs), this);
    connect(named, &QDBusPendingCallWatcher::finished, this, [this, named, generation] {
        named->deleteLater();
        if (generation != m_bus.generation())
            return; // the bus went meanwhile; back() publishes again
        const QDBusMessage reply = named->reply();
        const uint result = reply.arguments().value(0).toUInt();
        if (reply.type() != QDBusMessage::ReplyMessage || (result != 1 && result != 4)) {
            qCWarning(lcItem).noquote() << "tray: the item's bus name" << m_service << "could not be owned";
            return;
        }
        QDBusMessage registration = QDBusMessage::createMethodCall(kWatcherService,
            QStringLiteral("/StatusNotifierWatcher"), kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
        registration << m_service;
        auto *registered
            = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(registration, kCallTimeoutMs), this);
        connect(registered, &QDBusPendingCallWatcher::finished, this, [registered] {
            registered->deleteLater();
            // No watcher: the host that comes with one later has the item made again for it.
            if (registered->isError())
                qCInfo(lcItem).noquote() << "tray: the status-notifier watcher did not take the item:"
                                         << registered->error().message();
        });
    });
}

void StatusNotifierIcon::withdraw()
{
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected())
        return;
    bus.unregisterObject(QString::fromLatin1(kItemPath));
    bus.unregisterObject(QString::fromLatin1(kMenuPath));
    // The watcher drops the item when its name goes.
    QDBusMessage release = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << m_service;
    bus.send(release);
}

void StatusNotifierIcon::setIcon(const QIcon &icon)
{
    m_icon = icon;
    signal(kItemPath, kItemInterface, QStringLiteral("NewIcon"));
}

void StatusNotifierIcon::signal(
    const char *path, const QString &interface, const QString &name, const QVariantList &args)
{
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected())
        return;
    QDBusMessage s = QDBusMessage::createSignal(QString::fromLatin1(path), interface, name);
    s.setArguments(args);
    bus.send(s);
}

namespace {

// Properties.Get, GetAll and Set over one interface's properties; nothing for another member.
std::optional<QDBusMessage> answerProperties(
    const QDBusMessage &message, const QString &interface, const QVariantMap &props)
{
    const QVariantList args = message.arguments();
    const QString asked = args.value(0).toString();
    if (message.member() == u"GetAll")
        return message.createReply(QVariant(asked == interface ? props : QVariantMap()));
    if (message.member() == u"Get") {
        const QString name = args.value(1).toString();
        if (asked != interface)
            return error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), asked);
        if (!props.contains(name))
            return error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
        return message.createReply(QVariant::fromValue(QDBusVariant(props.value(name))));
    }
    if (message.member() == u"Set")
        return error(message, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), args.value(1).toString());
    return std::nullopt;
}

// Introspect, which QtDBus leaves to a virtual object; nothing for another message.
std::optional<QDBusMessage> answerIntrospection(const QDBusMessage &message, const QString &interfaceXml)
{
    if (message.interface() != u"org.freedesktop.DBus.Introspectable" || message.member() != u"Introspect")
        return std::nullopt;
    return message.createReply(
        QStringLiteral(
            "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
            "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
            "<interface name=\"org.freedesktop.DBus.Introspectable\"><method name=\"Introspect\">"
            "<arg name=\"xml\" type=\"s\" direction=\"out\"/></method></interface>\n"
            "<interface name=\"org.freedesktop.DBus.Properties\">"
            "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>"
            "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
            "</interface>\n")
        + interfaceXml + QStringLiteral("</node>\n"));
}

// The property names a host asked for: none (all of them) unless the argument is a list of names.
QStringList askedNames(const QVariant &argument)
{
    return argument.metaType() == QMetaType::fromType<QStringList>() ? argument.toStringList() : QStringList();
}

QDBusMessage unknownMethod(const QDBusMessage &message)
{
    return error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("no method %1.%2").arg(message.interface(), message.member()));
}

} // namespace

QVariantMap StatusNotifierIcon::itemProperties() const
{
    const QList<StatusItemWire::Pixels> none;
    return {
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), QCoreApplication::applicationName()},
        {QStringLiteral("Title"), m_toolTip},
        {QStringLiteral("Status"), QStringLiteral("Active")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconName"), m_icon.name()},
        {QStringLiteral("IconThemePath"), m_iconThemePath},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(pictures(m_icon))},
        {QStringLiteral("OverlayIconName"), QString()},
        {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(none)},
        {QStringLiteral("AttentionIconName"), QString()},
        {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(none)},
        {QStringLiteral("AttentionMovieName"), QString()},
        {QStringLiteral("ToolTip"), QVariant::fromValue(StatusItemWire::ToolTip {QString(), {}, m_toolTip, QString()})},
        {QStringLiteral("ItemIsMenu"), false},
        {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kMenuPath)))},
    };
}

bool StatusNotifierIcon::handleItem(const QDBusMessage &message, const QDBusConnection &connection)
{
    QDBusConnection bus = connection;
    if (const auto xml = answerIntrospection(message, kItemXml)) {
        bus.send(*xml);
        return true;
    }
    if (message.interface() == kPropertiesInterface) {
        const auto reply = answerProperties(message, kItemInterface, itemProperties());
        bus.send(reply ? *reply : unknownMethod(message));
        return true;
    }
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (member == u"Activate" || member == u"ContextMenu" || member == u"SecondaryActivate" || member == u"Scroll"
        || member == u"ProvideXdgActivationToken") {
        bus.send(message.createReply());
        // After the answer: what the click opens is the app's own business.
        if (member == u"Activate")
            QTimer::singleShot(0, this, [this] { emit tapped(); });
        else if (member == u"ContextMenu" && m_menu)
            QTimer::singleShot(
                0, m_menu.data(), [menu = m_menu, at = QPoint(args.value(0).toInt(), args.value(1).toInt())] {
                    if (menu)
                        menu->popup(at);
                });
        return true;
    }
    bus.send(unknownMethod(message));
    return true;
}

QList<QAction *> StatusNotifierIcon::entries() const
{
    return m_menu ? m_menu->actions() : QList<QAction *>();
}

QAction *StatusNotifierIcon::entry(int id) const
{
    // Ids are positions in the menu, from 1; the root is 0.
    const QList<QAction *> all = entries();
    return id >= 1 && id <= all.size() ? all.at(id - 1) : nullptr;
}

StatusItemWire::Layout StatusNotifierIcon::layout(int id, int depth, const QStringList &names) const
{
    StatusItemWire::Layout node;
    node.id = id;
    if (id != 0) {
        if (const QAction *action = entry(id))
            node.props = onlyNamed(entryProperties(action), names);
        return node;
    }
    node.props = onlyNamed({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    if (depth == 0)
        return node;
    const QList<QAction *> all = entries();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i)->isVisible())
            node.children.append(QDBusVariant(QVariant::fromValue(layout(i + 1, 0, names))));
    }
    return node;
}

QString StatusNotifierIcon::layoutSignature() const
{
    QString out;
    for (const QAction *action : entries())
        out += QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                   .arg(action->text())
                   .arg(action->isEnabled())
                   .arg(action->isVisible())
                   .arg(action->isSeparator())
                   .arg(action->isChecked())
                   .arg(action->shortcut().toString());
    return out;
}

bool StatusNotifierIcon::aboutToShow()
{
    // The menu's own preparation runs as when Qt shows it ("Check for Updates…" follows its action).
    if (m_menu)
        emit m_menu->aboutToShow();
    const QString now = layoutSignature();
    if (now == m_lastLayout)
        return false;
    m_lastLayout = now;
    ++m_revision;
    return true;
}

bool StatusNotifierIcon::handleMenu(const QDBusMessage &message, const QDBusConnection &connection)
{
    QDBusConnection bus = connection;
    if (const auto xml = answerIntrospection(message, kMenuXml)) {
        bus.send(*xml);
        return true;
    }
    if (message.interface() == kPropertiesInterface) {
        const QVariantMap props {{QStringLiteral("Version"), 3u},
            {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
            {QStringLiteral("Status"), QStringLiteral("normal")},
            {QStringLiteral("IconThemePath"),
                m_iconThemePath.isEmpty() ? QStringList() : QStringList {m_iconThemePath}}};
        const auto reply = answerProperties(message, kMenuInterface, props);
        bus.send(reply ? *reply : unknownMethod(message));
        return true;
    }
    if (m_lastLayout.isEmpty())
        m_lastLayout = layoutSignature();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    const auto ids = [](const QVariant &v) { return qdbus_cast<QList<int>>(v); };
    if (member == u"GetLayout") {
        const int parent = args.value(0).toInt();
        if (parent != 0 && !entry(parent)) {
            bus.send(error(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("no menu entry %1").arg(parent)));
            return true;
        }
        bus.send(message.createReply({QVariant::fromValue(m_revision),
            QVariant::fromValue(layout(parent, args.value(1).toInt(), askedNames(args.value(2))))}));
        return true;
    }
    if (member == u"GetGroupProperties") {
        QList<int> asked = ids(args.value(0));
        if (asked.isEmpty())
            for (int i = 1; i <= entries().size(); ++i)
                asked.append(i);
        QList<EntryProperties> out;
        for (const int id : asked) {
            if (const QAction *action = entry(id))
                out.append({id, onlyNamed(entryProperties(action), askedNames(args.value(1)))});
        }
        bus.send(message.createReply(QVariant::fromValue(out)));
        return true;
    }
    if (member == u"GetProperty") {
        const QAction *action = entry(args.value(0).toInt());
        const QVariantMap props = action ? entryProperties(action) : QVariantMap();
        const QString name = args.value(1).toString();
        bus.send(props.contains(name) ? message.createReply(QVariant::fromValue(QDBusVariant(props.value(name))))
                                      : error(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), name));
        return true;
    }
    if (member == u"Event" || member == u"EventGroup") {
        // (id, event) pairs; "clicked" triggers the entry once the answer is out.
        QList<QPair<int, QString>> events;
        if (member == u"Event") {
            events.append({args.value(0).toInt(), args.value(1).toString()});
        } else if (args.value(0).canConvert<QDBusArgument>()) {
            const QDBusArgument list = args.value(0).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                int id = 0;
                QString name;
                QDBusVariant data;
                uint time = 0;
                list.beginStructure();
                list >> id >> name >> data >> time;
                list.endStructure();
                events.append({id, name});
            }
            list.endArray();
        }
        QList<int> unknown;
        for (const auto &[id, name] : std::as_const(events)) {
            if (id != 0 && !entry(id)) {
                unknown.append(id);
                continue;
            }
            if (name == u"clicked" && id != 0)
                QTimer::singleShot(0, entry(id), &QAction::trigger);
            else if (name == u"opened" && id == 0)
                aboutToShow();
        }
        bus.send(member == u"Event" ? message.createReply() : message.createReply(QVariant::fromValue(unknown)));
        return true;
    }
    if (member == u"AboutToShow") {
        const bool changed = args.value(0).toInt() == 0 && aboutToShow();
        bus.send(message.createReply(changed));
        if (changed)
            signal(kMenuPath, kMenuInterface, QStringLiteral("LayoutUpdated"), {QVariant::fromValue(m_revision), 0});
        return true;
    }
    if (member == u"AboutToShowGroup") {
        const QList<int> asked = ids(args.value(0));
        const bool changed = asked.contains(0) && aboutToShow();
        bus.send(message.createReply(
            {QVariant::fromValue(changed ? QList<int> {0} : QList<int>()), QVariant::fromValue(QList<int>())}));
        if (changed)
            signal(kMenuPath, kMenuInterface, QStringLiteral("LayoutUpdated"), {QVariant::fromValue(m_revision), 0});
        return true;
    }
    bus.send(unknownMethod(message));
    return true;
}
