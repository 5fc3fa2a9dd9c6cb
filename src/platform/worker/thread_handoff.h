#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VELMORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELMORA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

// Work handed to another thread travels through Qt's or GLib's event queues, whose locks sit in
// libraries the thread sanitizer does not see into. In a build with it the hand-off is marked
// here, so that everything the sending thread did before is seen to happen before the call runs
// and only races in our own data are reported. Elsewhere this is a plain pass-through.
namespace ThreadHandoff {

// Passes call, wrapped, to post, which must queue it for another thread (never run it at once).
template <typename Post, typename F> void queue(Post &&post, F call)
{
#ifdef VELMORA_THREAD_SANITIZER
    // The receiver acquires before it runs the call, and also before it drops a call it never
    // runs (a target gone by then): either way it touches nothing the sender made unseen.
    struct Wrapper
    {
        std::shared_ptr<F> box;
        void operator()()
        {
            __tsan_acquire(box.get());
            (*box)();
        }
        Wrapper(std::shared_ptr<F> b)
            : box(std::move(b))
        { }
        Wrapper(Wrapper &&) = default;
        Wrapper(const Wrapper &) = default;
        ~Wrapper()
        {
            if (box)
                __tsan_acquire(box.get());
        }
    };
    auto box = std::make_shared<F>(std::move(call));
    __tsan_release(box.get());
    // The queue's copies of the wrapper are written after the release; the receiver reads them
    // before its acquire. They are the queue's own business, so this thread's part is not recorded.
    __tsan_ignore_thread_begin();
    post(Wrapper(std::move(box)));
    __tsan_ignore_thread_end();
#else
    std::forward<Post>(post)(std::move(call));
#endif
}

// Runs call on target's thread by queued call. target must be alive now; a call whose target
// is gone by then is dropped by Qt.
template <typename F> void invoke(QObject *target, F call)
{
    queue([target](auto wrapped) { QMetaObject::invokeMethod(target, std::move(wrapped), Qt::QueuedConnection); },
        std::move(call));
}

// Runs call on the receiver's thread unless the receiver (watched by guard) is gone by then.
// A receiver may be deleted on its own thread at any moment, and Qt reads the target while
// queueing, so the call travels to relay: an object that outlives the journey and lives on the
// receiver's thread, where the receiver is checked. Without a relay (a receiver on another
// thread) the call goes to the receiver itself, best effort.
template <typename F> void deliver(QObject *relay, QPointer<QObject> guard, F call)
{
    auto guarded = [guard, call = std::move(call)]() mutable {
        if (guard)
            call();
    };
    if (relay) {
        invoke(relay, std::move(guarded));
        return;
    }
    if (QObject *target = guard.data())
        invoke(target, std::move(guarded));
}

} // namespace ThreadHandoff
