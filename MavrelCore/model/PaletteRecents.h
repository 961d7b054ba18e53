#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The commands the user picked last in the palette, most recent first.
struct PaletteRecents {
    static constexpr qsizetype limit = 8;

    QStringList ids;

    PaletteRecents() = default;
    // The stored form: ids joined by line feeds; blank lines are skipped.
    explicit PaletteRecents(const QString &stored);

    QString stored() const;

    // Moves the id to the front and keeps at most `limit` ids.
    void used(const QString &id);

    // 0 for the most recent; nothing when the id is not among the recents.
    std::optional<qsizetype> rank(const QString &id) const;
};
