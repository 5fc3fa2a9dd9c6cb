#include "insights/screen_time_categories.h"

#include <optional>
#include <vector>

namespace {

// A desktop entry's Categories= onto ours. The specific ones (a terminal, a browser, mail) are
// looked for first, then the main ones in this order: an editor that also lists Utility is
// development, a mail client that also lists Office is communication.
struct DesktopCategory
{
    const char *name;
    ScreenTimeCategory category;
};
constexpr DesktopCategory kSpecificCategories[] = {
    {"TerminalEmulator", ScreenTimeCategory::development},
    {"IDE", ScreenTimeCategory::development},
    {"TextEditor", ScreenTimeCategory::development},
    {"Debugger", ScreenTimeCategory::development},
    {"WebBrowser", ScreenTimeCategory::browsing},
    {"Email", ScreenTimeCategory::communication},
    {"Chat", ScreenTimeCategory::communication},
    {"InstantMessaging", ScreenTimeCategory::communication},
    {"IRCClient", ScreenTimeCategory::communication},
    {"VideoConference", ScreenTimeCategory::communication},
    {"Telephony", ScreenTimeCategory::communication},
    {"FileManager", ScreenTimeCategory::utilities},
    {"Player", ScreenTimeCategory::entertainment},
    {"Music", ScreenTimeCategory::entertainment},
    {"Calendar", ScreenTimeCategory::productivity},
    {"WordProcessor", ScreenTimeCategory::productivity},
    {"Spreadsheet", ScreenTimeCategory::productivity},
    {"Presentation", ScreenTimeCategory::productivity},
};
constexpr DesktopCategory kMainCategories[] = {
    {"Development", ScreenTimeCategory::development},
    {"Game", ScreenTimeCategory::entertainment},
    {"AudioVideo", ScreenTimeCategory::entertainment},
    {"Audio", ScreenTimeCategory::entertainment},
    {"Video", ScreenTimeCategory::entertainment},
    {"Office", ScreenTimeCategory::productivity},
    {"Graphics", ScreenTimeCategory::productivity},
    {"Education", ScreenTimeCategory::productivity},
    {"Science", ScreenTimeCategory::productivity},
    {"Network", ScreenTimeCategory::communication},
    {"Settings", ScreenTimeCategory::utilities},
    {"System", ScreenTimeCategory::utilities},
    {"Utility", ScreenTimeCategory::utilities},
};

std::optional<ScreenTimeCategory> fromDesktopCategories(const QStringList &categories)
{
    for (const DesktopCategory &c : kSpecificCategories)
        if (categories.contains(QLatin1String(c.name)))
            return c.category;
    for (const DesktopCategory &c : kMainCategories)
        if (categories.contains(QLatin1String(c.name)))
            return c.category;
    return std::nullopt;
}

struct KeywordList
{
    ScreenTimeCategory category;
    std::vector<const char *> keywords;
};

// For an application without a desktop entry, or one whose entry names no category we know:
// whole words (or runs of words) of its name, tested in this order (productivity last). Never
// parts of a word, nor the domain of a reverse-DNS id: "github" or "craft" inside an id says
// nothing about the application.
const std::vector<KeywordList> &keywordLists()
{
    static const std::vector<KeywordList> lists = {
        {ScreenTimeCategory::utilities,
            {"velmora", "files", "file manager", "nautilus", "dolphin", "thunar", "pcmanfm", "nemo", "caja", "settings",
                "system monitor", "disks", "disk usage analyzer", "baobab", "archive manager"}},
        {ScreenTimeCategory::development,
            {"terminal", "console", "konsole", "xterm", "kitty", "alacritty", "wezterm", "ghostty", "tilix",
                "terminator", "code", "codium", "vscode", "vscodium", "visual studio", "sublime", "sublime text",
                "text editor", "gedit", "kate", "geany", "builder", "kdevelop", "emacs", "vim", "gvim", "neovim",
                "intellij", "pycharm", "webstorm", "clion", "android studio", "docker", "postman", "github desktop",
                "meld", "gitg", "zed"}},
        {ScreenTimeCategory::browsing,
            {"firefox", "chromium", "chrome", "google chrome", "brave", "vivaldi", "opera", "epiphany", "falkon", "web",
                "librewolf", "floorp", "browser"}},
        {ScreenTimeCategory::communication,
            {"thunderbird", "evolution", "geary", "mail", "kmail", "slack", "discord", "telegram", "signal", "element",
                "fractal", "zoom", "teams", "skype", "whatsapp", "chat", "messages", "pidgin", "hexchat"}},
        {ScreenTimeCategory::entertainment,
            {"spotify", "rhythmbox", "lollypop", "elisa", "music", "mpv", "vlc", "celluloid", "totem", "videos",
                "clapper", "steam", "minecraft", "lutris", "heroic", "netflix", "youtube", "twitch", "plex", "podcasts",
                "shortwave"}},
        {ScreenTimeCategory::productivity,
            {"libreoffice", "writer", "calc", "impress", "onlyoffice", "notes", "obsidian", "notion", "joplin",
                "logseq", "gimp", "inkscape", "krita", "darktable", "figma", "evince", "okular", "document viewer",
                "foliate", "calendar", "todoist", "planner", "zotero", "xournal++"}},
    };
    return lists;
}

// The words of a name, lower-cased and joined by single spaces, with a space at each end.
QString wordsOf(const QString &text)
{
    QString out = QStringLiteral(" ");
    bool inWord = false;
    for (const QChar c : text.toLower()) {
        // "+" belongs to a few names ("xournal++"); every other sign parts words.
        if (c.isLetterOrNumber() || c == QLatin1Char('+')) {
            out += c;
            inWord = true;
        } else if (inWord) {
            out += QLatin1Char(' ');
            inWord = false;
        }
    }
    if (inWord)
        out += QLatin1Char(' ');
    return out;
}

// What of an id names the application: the last part of a reverse-DNS id
// ("org.gnome.Nautilus" -> "Nautilus"), a class without its "wmclass:", else the whole id.
QString appPartOf(const QString &appId)
{
    QString id = appId;
    if (id.startsWith(QLatin1String("wmclass:")))
        return id.mid(8);
    if (id.count(QLatin1Char('.')) >= 2) {
        const QStringList parts = id.split(QLatin1Char('.'));
        // "org.libreoffice.LibreOffice.writer": the last part names the program of a suite.
        return parts.size() >= 4 ? parts.at(parts.size() - 2) + QLatin1Char(' ') + parts.last() : parts.last();
    }
    return id;
}

} // namespace

namespace ScreenTimeCategories {

ScreenTimeCategory of(const QString &appId, const QString &name, const QStringList &desktopCategories)
{
    if (const auto fromEntry = fromDesktopCategories(desktopCategories))
        return *fromEntry;
    const QString words = wordsOf(name) + wordsOf(appPartOf(appId));
    for (const KeywordList &list : keywordLists())
        for (const char *k : list.keywords)
            if (words.contains(QLatin1Char(' ') + QLatin1String(k) + QLatin1Char(' ')))
                return list.category;
    return ScreenTimeCategory::other;
}

QString key(ScreenTimeCategory category)
{
    switch (category) {
    case ScreenTimeCategory::utilities:
        return QStringLiteral("utilities");
    case ScreenTimeCategory::development:
        return QStringLiteral("development");
    case ScreenTimeCategory::browsing:
        return QStringLiteral("browsing");
    case ScreenTimeCategory::productivity:
        return QStringLiteral("productivity");
    case ScreenTimeCategory::communication:
        return QStringLiteral("communication");
    case ScreenTimeCategory::entertainment:
        return QStringLiteral("entertainment");
    case ScreenTimeCategory::other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace ScreenTimeCategories
