#pragma once

#include "platform/hotkeys/global_keys.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

// Grabs kept in memory; a test refuses keysyms and presses combinations by hand.
class FakeGlobalKeys final : public GlobalKeys
{
    Q_OBJECT
public:
    using GlobalKeys::GlobalKeys;

    bool supported = true;
    // Keysyms another client holds: grabbing them answers 10 (BadAccess).
    QSet<quint32> taken;
    // Keysyms no key of the keyboard gives.
    QSet<quint32> missing;
    int ungrabCalls = 0;

    [[nodiscard]] bool isSupported() const override { return supported; }
    [[nodiscard]] QString unsupportedReason() const override
    {
        return supported ? QString() : QStringLiteral("not supported in this test");
    }
    int grab(quint32 id, quint32 keysym, quint32 modifiers) override
    {
        if (!supported)
            return unsupported;
        if (missing.contains(keysym))
            return noSuchKey;
        if (taken.contains(keysym))
            return 10;
        m_grabs.insert(id, {keysym, modifiers});
        return ok;
    }
    void ungrabAll() override
    {
        ++ungrabCalls;
        m_grabs.clear();
    }

    [[nodiscard]] qsizetype grabCount() const { return m_grabs.size(); }
    [[nodiscard]] bool isGrabbed(quint32 keysym, quint32 modifiers) const
    {
        for (const auto &g : m_grabs)
            if (g == qMakePair(keysym, modifiers))
                return true;
        return false;
    }
    // A press of the combination: reports the grab that holds it, if any. True when one did.
    bool press(quint32 keysym, quint32 modifiers)
    {
        for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
            if (it.value() == qMakePair(keysym, modifiers)) {
                emit pressed(it.key());
                return true;
            }
        return false;
    }
    void changeMapping() { emit mappingChanged(); }

private:
    QHash<quint32, QPair<quint32, quint32>> m_grabs;
};
