#pragma once

#include "platform/defaults/defaults_store.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"

#include <QJsonObject>

#include <memory>
#include <optional>

class Clock;

// Preferences kept as one JSON object in $XDG_CONFIG_HOME/Velmora/defaults.json.
// Every change is written atomically, off the interface thread, shortly after it is made. Another process may write the
// file too (a second copy of the app): a save applies this store's own changes to what the file holds then. A file that
// cannot be read or parsed (or is not a regular file, or is too large) is moved aside as "defaults.json.corrupt-<time>"
// (never overwritten) and the store starts empty.
class JsonFileDefaultsStore final : public DefaultsStore
{
public:
    struct Options
    {
        // When a file found unusable is kept aside (its name says when); it outlives the store.
        Clock &clock;
    };
    // file: on disk, or only read (the demo's: it never writes, moves or tidies anything beside
    // it, an unreadable file stays where it is and the store starts empty); quit: the quit that
    // waits for the store's saves.
    JsonFileDefaultsStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options);
    // Writes what is not saved yet first.
    ~JsonFileDefaultsStore() override;

    // Larger files are not read but kept aside as unreadable ones: the settings, the calculator's
    // history and the exchange rates fit many times over.
    static constexpr StoreFile::Options kFile {.maxBytes = 4 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::atLoad,
        .unreadable = StoreFile::Unreadable::aside};

    // $XDG_CONFIG_HOME/Velmora/defaults.json
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] QJsonValue value(const QString &key) const override;
    void setValue(const QString &key, const QJsonValue &value) override;
    void remove(const QString &key) override;
    [[nodiscard]] QStringList keys() const override;
    void update(const QString &key, const Change &change) override;
    void flush() override;

    // The file's form: one JSON object, indented.
    [[nodiscard]] static QByteArray encode(const QJsonObject &settings);
    [[nodiscard]] static std::optional<QJsonObject> decode(const QByteArray &bytes, QString *problem = nullptr);

    // The one warning given at load (already printed on standard error), or empty.
    [[nodiscard]] QString loadWarning() const { return m_warning; }

private:
    void load();
    void change(const QString &key, Change change, bool fromStored);
    [[nodiscard]] SaveQueue::Job saveJob();

    std::shared_ptr<StoreFile> m_file;
    Clock &m_clock;
    QString m_warning;
    QJsonObject m_object;
    // The changes made since the running save began, in order; applied again to a file another
    // process wrote meanwhile.
    QList<std::pair<QString, Change>> m_changes;
    SaveQueue m_saves;
};
