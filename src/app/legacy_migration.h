#pragma once

#include <QDateTime>
#include <QString>

// Moves the files of older versions ($XDG_DATA_HOME/Perchkit) into the app folder. Tried twice
// per launch; every failure is swallowed. A current file is only ever replaced by its legacy copy
// in the launch whose migration created the app folder; otherwise only missing entries move and
// conflicts stay behind in the legacy folder.
class LegacyMigration final
{
public:
    LegacyMigration(QString legacyDir, QString currentDir);

    void run();
    [[nodiscard]] bool createdCurrentFolder() const { return m_createdCurrent; }

    // Tests pin "now".
    void setNow(QDateTime now) { m_now = std::move(now); }

private:
    void merge(const QString &source, const QString &destination);
    [[nodiscard]] QDateTime now() const;

    QString m_legacy;
    QString m_current;
    bool m_createdCurrent = false;
    QDateTime m_now;
};
