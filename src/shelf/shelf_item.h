#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One file parked on the shelf: a record of where the file is, never a copy.
struct ShelfItem
{
    QUuid id;
    QByteArray bookmark;
    QString name; // the file's name when it was added; kept when the file is renamed
    QDateTime addedAt;

    friend bool operator==(const ShelfItem &, const ShelfItem &) = default;

    // The file's path now, only when something exists there; the one rule every caller uses.
    [[nodiscard]] std::optional<QString> resolvedPath() const;

    // The stored form: {"id","bookmark","name","addedAt"}.
    [[nodiscard]] QJsonObject toJson() const;
    // Nothing, with *why set, when a key is missing or malformed.
    [[nodiscard]] static std::optional<ShelfItem> fromJson(const QJsonObject &object, QString *why = nullptr);
};
