#pragma once

#include <QString>

#include <concepts>
#include <functional>
#include <utility>

// The one place that catches what escapes a command or a slot: an exception
// must not leave a slot, an event handler or a nested exec() loop.
namespace platform {

// Runs befehl; what escapes it is handed to melden with its text, still
// inside the handler. False when befehl failed.
bool runGuarded(const std::function<void()>& befehl, const std::function<void(const QString& text)>& melden);
// As above; the text is shown as a message (in a batch run it goes to the
// batch log through the interaction service).
bool runGuarded(const std::function<void()>& befehl);

// A slot for connect() that runs inside the guard: a failing slot of a
// dialog is reported and the dialog stays open and usable. Signal arguments
// the slot does not take are dropped, as connect() does.
template <class F>
auto guardedSlot(F slot)
{
    return [slot = std::move(slot)]<class... A>(A&&... args)
        requires std::invocable<const F&, A...>
    {
        runGuarded([&] { std::invoke(slot, std::forward<A>(args)...); });
    };
}

// A member function of objekt as a guarded slot.
template <class T, class M>
auto guardedSlot(T* objekt, M methode)
{
    return guardedSlot(std::bind_front(methode, objekt));
}

} // namespace platform
