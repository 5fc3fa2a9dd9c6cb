#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The names of an enumeration's cases, one constant row per case in declaration order. A row is
// a plain struct whose first two members are the case and its raw value (also its stored form),
// followed by whatever else the case is shown with:
//
//     struct TileRow { DashTile value; const char *raw; const char *title; const char *icon; };
//     constexpr EnumTable kTiles {std::to_array<TileRow>({{DashTile::today, "today", ...}, ...})};
//     static_assert(kTiles.inDeclarationOrder());
//
// A case's row is found by its position, its case by an exact match of the raw value.
template <typename Row, std::size_t N> class EnumTable final
{
public:
    using Enum = decltype(Row::value);

    constexpr explicit EnumTable(const std::array<Row, N> &rows)
        : m_rows(rows)
    { }

    // Row i names case i, so a row is found by position; checked where the table is made.
    [[nodiscard]] constexpr bool inDeclarationOrder() const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (static_cast<std::size_t>(m_rows[i].value) != i)
                return false;
        return true;
    }

    [[nodiscard]] constexpr const Row &operator[](Enum value) const { return m_rows[static_cast<std::size_t>(value)]; }

    [[nodiscard]] QString rawValue(Enum value) const { return QString::fromLatin1((*this)[value].raw); }

    // Exact match only, letter case included.
    [[nodiscard]] std::optional<Enum> fromRawValue(const QString &raw) const
    {
        for (const Row &row : m_rows)
            if (raw == QLatin1String(row.raw))
                return row.value;
        return std::nullopt;
    }

    // Every case, in declaration order.
    [[nodiscard]] QList<Enum> all() const
    {
        QList<Enum> out;
        out.reserve(qsizetype(N));
        for (const Row &row : m_rows)
            out << row.value;
        return out;
    }

    [[nodiscard]] constexpr auto begin() const { return m_rows.begin(); }
    [[nodiscard]] constexpr auto end() const { return m_rows.end(); }

private:
    std::array<Row, N> m_rows;
};

template <typename Row, std::size_t N> EnumTable(const std::array<Row, N> &) -> EnumTable<Row, N>;
