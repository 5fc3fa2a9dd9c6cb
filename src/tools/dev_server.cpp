/*
 * Decides which listening processes count as development servers and words what is shown about
 * them. detectKind() derives a kind from the command line and path, and isDevProcess() uses that
 * kind with the command, path and port to keep or drop the listener. The text helpers then work
 * from a filled-in DevServer. Kinds are compared as exact strings, so a name changed in the needle
 * table must also change in the lists and tests that mention it.
 */
#include "tools/dev_server.h"

#include <QDir>

#include <array>

namespace {

struct KindRule
{
    const char *needle;
    const char *kind;
};

// The first needle found wins, so the order matters.
constexpr std::array<KindRule, 37> kKinds {{
    {"docker", "Docker"},
    {"orbstack", "Docker"},
    {"next-server", "Next.js"},
    {"next dev", "Next.js"},
    {"next start", "Next.js"},
    {"/next/dist", "Next.js"},
    {"vite", "Vite"},
    {"astro", "Astro"},
    {"nuxt", "Nuxt"},
    {"remix", "Remix"},
    {"storybook", "Storybook"},
    {"svelte-kit", "SvelteKit"},
    {"gatsby", "Gatsby"},
    {"webpack", "webpack"},
    {"expo", "Expo"},
    {"wrangler", "Wrangler"},
    {"manage.py", "Django"},
    {"uvicorn", "Uvicorn"},
    {"gunicorn", "Gunicorn"},
    {"flask", "Flask"},
    {"http.server", "Python"},
    {"rails", "Rails"},
    {"puma", "Rails"},
    {"artisan", "Laravel"},
    {"php -s", "PHP"},
    {"hugo", "Hugo"},
    {"jekyll", "Jekyll"},
    {"postgres", "Postgres"},
    {"redis-server", "Redis"},
    {"mysqld", "MySQL"},
    {"mongod", "MongoDB"},
    {"bun", "Bun"},
    {"deno", "Deno"},
    {"node", "Node"},
    {"python", "Python"},
    {"ruby", "Ruby"},
    {"java", "Java"},
}};

// The markers, commands and prefixes in these lists are compared with lower-cased text, so entries
// must be lower case to match.
const char *const kMcpMarkers[] = {"-mcp", "mcp-server", "/mcp", "modelcontextprotocol"};
const char *const kExcludedCommands[] = {"claude", "codex", "gemini", "cursor", "code", "velmora"};
// System daemons' homes (never /usr/bin/, where a user's own interpreters live too).
const char *const kSystemPrefixes[]
    = {"/system/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/library/apple/", "/usr/lib/systemd/", "/lib/systemd/"};
// Matched as prefixes of the command name, so "python" also covers "python3.11".
const char *const kInterpreters[] = {"python", "node", "ruby", "java", "php", "bun", "deno", "postgres"};
// Desktop applications' homes: packaged apps, snaps, Flatpaks and mounted AppImages.
const char *const kAppPrefixes[] = {"/opt/", "/snap/", "/app/", "/var/lib/flatpak/", "/tmp/.mount_"};
// Kinds that name just a runtime; on a high port they are too weak a sign of a development server.
const char *const kGenericKinds[] = {"Node", "Bun", "Deno", "Python", "Ruby", "Java"};

constexpr int kEphemeralPorts = 49152;

} // namespace

QUrl DevServer::url() const
{
    return QUrl(QStringLiteral("http://localhost:") + QString::number(port));
}

// With home /home/ann, the folder /home/ann/code/shop gives "shop", while /home/ann itself gives
// the kind, or the process name if there is none.
QString DevServer::project(const QString &home) const
{
    if (cwd.isEmpty() || cwd == QLatin1String("/") || cwd == home)
        return kind.value_or(process);
    return QDir(cwd).dirName();
}

namespace DevServerRules {

std::optional<QString> detectKind(const QString &args, const QString &path)
{
    // Lower-casing lets "php -S" match its needle. For "node node_modules/.bin/vite" the "vite"
    // rule is reached before "node", so the result is Vite.
    const QString text = (args + QLatin1Char(' ') + path).toLower();
    for (const KindRule &rule : kKinds) {
        if (text.contains(QLatin1String(rule.needle)))
            return QString::fromLatin1(rule.kind);
    }
    return std::nullopt;
}

bool isDevProcess(const QString &command, const QString &args, const QString &path, const std::optional<QString> &kind,
    int port, const QString &home)
{
    // Comes before the refusals below, since a Docker helper under /usr/libexec/ would otherwise
    // be dropped as a system daemon. An empty optional compares unequal here.
    if (kind == QLatin1String("Docker"))
        return true;
    const QString lowerArgs = args.toLower();
    for (const char *marker : kMcpMarkers) {
        if (lowerArgs.contains(QLatin1String(marker)))
            return false;
    }
    const QString lowerCommand = command.toLower();
    for (const char *excluded : kExcludedCommands) {
        if (lowerCommand == QLatin1String(excluded))
            return false;
    }
    const QString lowerPath = path.toLower();
    for (const char *prefix : kSystemPrefixes) {
        if (lowerPath.startsWith(QLatin1String(prefix)))
            return false;
    }
    bool interpreter = false;
    for (const char *prefix : kInterpreters)
        interpreter = interpreter || lowerCommand.startsWith(QLatin1String(prefix));
    // An interpreter installed under /opt/ can still run the user's own project, so the
    // application folders count against other commands only.
    if (!interpreter) {
        bool app = false;
        for (const char *prefix : kAppPrefixes)
            app = app || lowerPath.startsWith(QLatin1String(prefix));
        // With an empty home the prefix would start at the root folder, so the test is skipped.
        if (!home.isEmpty())
            app = app || lowerPath.startsWith(home.toLower() + QStringLiteral("/.local/share/flatpak/"));
        if (app)
            return false;
    }
    // Below 49152 a listener that got this far is accepted even without a kind. From there up it
    // needs a specific one: Vite on 52000 is kept, Node on 52000 is not.
    if (port < kEphemeralPorts)
        return true;
    if (!kind)
        return false;
    for (const char *generic : kGenericKinds) {
        if (*kind == QLatin1String(generic))
            return false;
    }
    return true;
}

bool hasWebPage(const std::optional<QString> &kind)
{
    static const char *const kDatabases[] = {"Postgres", "Redis", "MySQL", "MongoDB"};
    // An unknown kind is assumed to have a page, so it can still be opened.
    if (!kind)
        return true;
    for (const char *db : kDatabases) {
        if (*kind == QLatin1String(db))
            return false;
    }
    return true;
}

bool isContainer(const std::optional<QString> &kind)
{
    return kind == QLatin1String("Docker");
}

} // namespace DevServerRules

namespace DevServerTexts {

QString subtitle(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("Nothing listening on localhost");
    return QString::number(count) + QStringLiteral(" running on localhost");
}

QString detailLine(const DevServer &server, const QString &home)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (server.cwd.isEmpty())
        return server.process + dot + QStringLiteral("pid ") + QString::number(server.pid);
    // With home /home/bob, /home/bob/code/shop becomes "~/code/shop", because the cut keeps the
    // slash after the home. A home of "/" is left alone, or the root folder would show as "~".
    QString folder = server.cwd;
    // Only a whole leading folder is the home: /home/bobby is not inside /home/bob.
    if (!home.isEmpty() && home != QLatin1String("/") && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return folder + dot + server.process;
}

std::optional<QString> tag(const DevServer &server, const QString &home)
{
    // project() falls back to the kind when there is no usable folder, so Postgres without one is
    // titled "Postgres" and gets no tag repeating it.
    if (!server.kind || *server.kind == server.project(home))
        return std::nullopt;
    return server.kind;
}

QString openHelp(const DevServer &server)
{
    return QStringLiteral("Open ") + server.url().toString() + QStringLiteral(" in your browser");
}

QString stopHelp(const DevServer &server)
{
    return DevServerRules::isContainer(server.kind) ? QStringLiteral("Stop this container in Docker")
                                                    : QStringLiteral("Stop this server");
}

} // namespace DevServerTexts
