/*
 * Drops the commands that do not match, gives each of the others one number from match and
 * recency, and moves them out in falling order of that number.
 */
#include "ui/palette/PaletteRanking.h"

#include "model/PaletteMatch.h"
#include "ui/palette/PaletteCommands.h"

#include <algorithm>
#include <vector>

namespace PaletteRanking {

QList<PaletteCommand> rank(QList<PaletteCommand> commands, const QString &query, const PaletteRecents &recents, bool movesOnly)
{
    const int weight = query.isEmpty() ? 1000 : 300;
    struct Ranked {
        qsizetype index;
        qint64 value;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(size_t(commands.size()));
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const PaletteCommand &command = commands.at(i);
        if (movesOnly && !command.id.startsWith(PaletteCommands::movePrefix))
            continue;
        const std::optional<int> score = PaletteMatch::score(query, command.title);
        if (!score)
            continue;
        const std::optional<qsizetype> recent = recents.rank(command.id);
        // Recents rank 0 earns the full limit, an id not among the recents earns 0. A bonus of 8
        // adds 300 * 8 = 2400 to the match score while a query is typed, and 8000 without one.
        const qint64 bonus = recent ? PaletteRecents::limit - *recent : 0;
        ranked.push_back({i, weight * bonus + *score});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) { return a.value > b.value; });
    QList<PaletteCommand> shown;
    shown.reserve(qsizetype(ranked.size()));
    // Each index occurs once in `ranked`, so no command is moved from twice.
    for (const Ranked &each : ranked)
        shown.append(std::move(commands[each.index]));
    return shown;
}

} // namespace PaletteRanking
