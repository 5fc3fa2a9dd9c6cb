#pragma once

#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What one copy of the app changed, applied to what another copy saved in the meantime.
namespace StoreMerge {

// Where a copy changed a list of records, applied to a newer list from the file: records this
// copy removed go, the ones it added or changed come in (at their place in its own list), and
// everything else is as the file has it, including the other copy's removals.
template <typename T, typename IdOf>
[[nodiscard]] QList<T> records(const QList<T> &base, const QList<T> &mine, const QList<T> &theirs, IdOf idOf)
{
    using Id = std::decay_t<decltype(idOf(std::declval<const T &>()))>;
    QHash<Id, const T *> baseById;
    QHash<Id, const T *> mineById;
    for (const T &t : base)
        baseById.insert(idOf(t), &t);
    for (const T &t : mine)
        mineById.insert(idOf(t), &t);
    const auto changedByMe = [&](const Id &id) {
        const T *m = mineById.value(id);
        const T *b = baseById.value(id);
        return m && (!b || !(*m == *b));
    };
    QList<T> out;
    QHash<Id, bool> placed;
    for (const T &t : theirs) {
        const Id id = idOf(t);
        if (placed.contains(id))
            continue;
        if (baseById.contains(id) && !mineById.contains(id))
            continue; // removed here
        out.append(changedByMe(id) ? *mineById.value(id) : t);
        placed.insert(id, true);
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const Id id = idOf(mine[i]);
        // One the other copy removed stays removed unless this copy changed it since.
        if (placed.contains(id) || !changedByMe(id))
            continue;
        out.insert(std::min(i, out.size()), mine[i]);
        placed.insert(id, true);
    }
    return out;
}

// Counters that only grow by what each copy adds: the file's count plus what this copy added
// since its base.
template <typename Map> [[nodiscard]] Map counts(const Map &base, const Map &mine, const Map &theirs)
{
    Map out = theirs;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        const double added = it.value() - base.value(it.key());
        if (added > 0)
            out[it.key()] += added;
    }
    return out;
}

} // namespace StoreMerge

// The saves a store hands its SaveQueue: its whole state written through its file on the worker,
// merged with what another copy of the app wrote since this one last read or wrote the file.
namespace SaveJobs {

// How a store's state S is written and read back.
template <typename S> struct Format
{
    std::function<QByteArray(const S &)> encode;
    std::function<std::optional<S>(const QByteArray &)> decode;
};

// apply(base, mine, theirs): what changed here since base (mine against base) on top of what the
// other copy wrote. done gets, on the store's thread, the outcome, the state written and the
// state it was made from; the store shows apply(from, its state now, written), so that what
// another copy added comes in and what changed here since the save began stays. A file found
// undecodable is kept aside (as at now, the store's time) and this copy's state is written.
// Nothing is to be saved when the file takes no writes.
//
// A file taken in again within the save (SharedSave::Round::again) may have been made from what
// the save wrote a moment before: what that round adds is what the save's own rounds added since
// the one before it, again(that one, the last, theirs) (apply when not given), so that another
// program's earlier file, taken in by one round, is not dropped by a later one made without it.
template <typename S>
[[nodiscard]] SaveQueue::Job merged(std::shared_ptr<StoreFile> file, const QDateTime &now, const S &base, const S &mine,
    Format<S> format, std::function<S(const S &base, const S &mine, S theirs)> apply,
    std::function<void(const Result<> &, const S &written, const S &from)> done,
    std::function<S(const S &before, const S &last, S theirs)> again = {})
{
    if (!again)
        again = apply;
    if (!file->writes())
        return {};
    auto written = std::make_shared<S>(mine);
    SaveQueue::Job job;
    job.write = [file = std::move(file), now, base, mine, written, format = std::move(format), apply = std::move(apply),
                    again = std::move(again)] {
        std::optional<S> before; // the round's result before the last, once there are two
        return file->write(
            now, [&](const std::optional<QByteArray> &fresh, SharedSave::Round round) -> std::optional<QByteArray> {
                if (round == SharedSave::Round::first) {
                    *written = mine;
                    before.reset();
                }
                if (!fresh)
                    return format.encode(*written);
                std::optional<S> theirs = format.decode(*fresh);
                if (!theirs)
                    return std::nullopt;
                if (round == SharedSave::Round::first) {
                    *written = apply(base, mine, std::move(*theirs));
                    return format.encode(*written);
                }
                S next = before ? again(*before, *written, std::move(*theirs)) : apply(base, mine, std::move(*theirs));
                before = std::exchange(*written, std::move(next));
                return format.encode(*written);
            });
    };
    job.done = [written, mine, done = std::move(done)](const Result<> &outcome) { done(outcome, *written, mine); };
    return job;
}

// A list of records, each known by idOf. arrange, when given, puts a merged list in the store's
// order and length.
template <typename T, typename IdOf>
[[nodiscard]] SaveQueue::Job records(std::shared_ptr<StoreFile> file, const QDateTime &now, const QList<T> &base,
    const QList<T> &mine, Format<QList<T>> format, IdOf idOf,
    std::function<void(const Result<> &, const QList<T> &written, const QList<T> &from)> done,
    std::function<void(QList<T> &)> arrange = {})
{
    return merged<QList<T>>(
        std::move(file), now, base, mine, std::move(format),
        [idOf, arrange = std::move(arrange)](const QList<T> &b, const QList<T> &m, QList<T> theirs) {
            QList<T> out = StoreMerge::records(b, m, theirs, idOf);
            if (arrange)
                arrange(out);
            return out;
        },
        std::move(done));
}

// Counters by key that only grow (StoreMerge::counts).
template <typename Map>
[[nodiscard]] SaveQueue::Job counts(std::shared_ptr<StoreFile> file, const QDateTime &now, const Map &base,
    const Map &mine, Format<Map> format,
    std::function<void(const Result<> &, const Map &written, const Map &from)> done)
{
    return merged<Map>(
        std::move(file), now, base, mine, std::move(format),
        [](const Map &b, const Map &m, Map theirs) { return StoreMerge::counts(b, m, theirs); }, std::move(done));
}

} // namespace SaveJobs
