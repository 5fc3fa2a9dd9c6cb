#pragma once

#include <QString>

class Clock;

// Moves the files of older versions ($XDG_DATA_HOME/Perchkit) into the app folder. Tried twice
// per launch; every failure is swallowed. A current file is only ever replaced by its legacy copy
// in the launch whose migration created the app folder; otherwise only missing entries move and
// conflicts stay behind in the legacy folder.
class LegacyMigration final
{
public:
    // clock: what a file's birth is measured against; it outlives the migration.
    LegacyMigration(QString legacyDir, QString currentDir, Clock &clock);

    void run();
    [[nodiscard]] bool createdCurrentFolder() const { return m_createdCurrent; }

private:
    void merge(const QString &source, const QString &destination);

    QString m_legacy;
    QString m_current;
    Clock &m_clock;
    bool m_createdCurrent = false;
};
